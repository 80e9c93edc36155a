#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace trv::console {

// A failure of reading or writing an event log, with the text the window shows.
class EventLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where an event-log file is read from.
class EventLogInput {
public:
    virtual ~EventLogInput() = default;
    virtual uint64_t Size() = 0;
    // Bytes read; fewer than asked only at the end or on an error.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual void Rewind() = 0;
};

// Where an event log or an export is written to.
class EventLogOutput {
public:
    virtual ~EventLogOutput() = default;
    // Bytes written; fewer than asked on an error.
    virtual size_t Write(const void* data, size_t size) = 0;
};

// A file opened for reading; none when it cannot be opened.
class FileInput final : public EventLogInput {
public:
    static std::unique_ptr<FileInput> Open(const std::string& path);
    ~FileInput() override;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    uint64_t Size() override;
    size_t Read(void* buffer, size_t size) override;
    void Rewind() override;

private:
    explicit FileInput(int fd) : fd_(fd) {}
    int fd_;
};

// A new file written beside `path` that takes its place only on Commit, so a
// failed save keeps the old file and leaves no partial one behind.
class ReplacingFile final : public EventLogOutput {
public:
    // None when no file can be created in the target's folder.
    static std::unique_ptr<ReplacingFile> Create(const std::string& path);
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    size_t Write(const void* data, size_t size) override;
    // Flushes the new file to disk and renames it over the target; throws
    // EventLogError when that fails (the new file is then removed).
    void Commit();

private:
    ReplacingFile(int fd, std::string path, std::string temporary);
    void Discard();

    int fd_;
    std::string path_;
    std::string temporary_;
};

// A log held in memory (tests, fuzzing, benchmarks).
class MemoryInput final : public EventLogInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() override { return size_; }
    size_t Read(void* buffer, size_t size) override;
    void Rewind() override { position_ = 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

class MemoryOutput final : public EventLogOutput {
public:
    // limit: bytes accepted before writes come up short.
    explicit MemoryOutput(size_t limit = SIZE_MAX) : limit_(limit) {}
    size_t Write(const void* data, size_t size) override;
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    size_t limit_;
};

// The file name of a path without its folder.
std::string FileNameOf(const std::string& path);

}  // namespace trv::console
