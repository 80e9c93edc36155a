#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace trv {

// A file being written through a buffer. Once a write has failed every later
// one is refused, so a writer can check the outcome once at the end; errors
// are never lost to a close that happens to succeed.
class ImgDest {
public:
    // Writes to a new temporary file beside fileName (mode 0666 less the
    // umask) that takes the name, replacing a file of that name, only when
    // Close succeeds: a process killed halfway leaves no partial image under
    // the name, only a hidden ".<name>.<pid>-<n>.part", which its lock marks
    // as a live writer's until then. None when the temporary cannot be
    // created, with errno, and the name that could not be made in
    // refusedTemporary when given.
    static std::unique_ptr<ImgDest> Create(const std::string& fileName, std::string* refusedTemporary = nullptr);
    // Writes to an open descriptor and closes it at the end.
    static std::unique_ptr<ImgDest> FromDescriptor(int fd);
    // Removes a temporary that did not take its name.
    ~ImgDest();
    ImgDest(const ImgDest&) = delete;
    ImgDest& operator=(const ImgDest&) = delete;

    // False when this or an earlier write failed.
    bool Write(const void* data, std::size_t size) noexcept;
    // Room for the next size bytes (at most kChunk), which the caller fills
    // in place; none once a write has failed.
    uint8_t* Claim(std::size_t size) noexcept;
    // Writes units of inUnit bytes each, turned into outUnit bytes each by
    // convert(in, out, count), a chunk at a time; false once a write failed.
    template <class Convert>
    bool WriteConverted(const uint8_t* in, std::size_t units, std::size_t inUnit, std::size_t outUnit,
                        Convert convert) noexcept
    {
        const std::size_t perChunk = kChunk / outUnit;
        for (std::size_t first = 0; first < units; first += perChunk) {
            const std::size_t n = units - first < perChunk ? units - first : perChunk;
            uint8_t* out = Claim(n * outUnit);
            if (!out)
                return false;
            convert(in + first * inUnit, out, n);
        }
        return !failed_;
    }
    bool Flush() noexcept;
    // Writes what is buffered and closes, then gives a temporary its name;
    // false when any write, the close or the rename failed.
    bool Close() noexcept;
    bool Failed() const noexcept { return failed_; }
    // The system's error (errno) of the write, close or rename that failed; 0 for none.
    int SystemError() const noexcept { return error_; }
    // The write went well but the file could not take its name.
    bool RenameRefused() const noexcept { return renameRefused_; }

    static constexpr std::size_t kChunk = 1 << 18;

private:
    explicit ImgDest(int fd);
    bool WriteThrough(const uint8_t* data, std::size_t size) noexcept;

    int fd_;
    std::string temporary_;  // Create's file until it takes finalName_
    std::string finalName_;
    int lock_ = -1;  // holds the temporary's lock until its rename
    bool failed_ = false;
    bool renameRefused_ = false;
    int error_ = 0;
    std::size_t used_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
};

// A file being read, from its start; Seek moves back for a second pass.
class ImgSrc {
public:
    // None when the file cannot be opened for reading, or is not a regular
    // file (a named pipe would wait for good, a device never end).
    static std::unique_ptr<ImgSrc> Open(const std::string& fileName);
    // Reads from an open stream (a file or a memory stream) and closes it at the end.
    static std::unique_ptr<ImgSrc> FromStream(std::FILE* stream);
    ~ImgSrc();
    ImgSrc(const ImgSrc&) = delete;
    ImgSrc& operator=(const ImgSrc&) = delete;

    // Bytes read, short at the end of the file or on an error.
    std::size_t Read(void* data, std::size_t size) noexcept;
    bool Seek(long offset) noexcept;
    // False when the stream is known to end before rows x rowBytes more
    // bytes; true when they are there or the stream cannot tell its length.
    // Lets a reader of an uncompressed format refuse a header that claims more
    // pixels than the file holds before it allocates them.
    bool Holds(std::uint64_t rows, std::uint64_t rowBytes) noexcept;
    std::FILE* Stream() const noexcept { return stream_; }

private:
    explicit ImgSrc(std::FILE* stream) : stream_(stream) {}
    std::FILE* stream_;
};

}  // namespace trv
