#include "console/eventlog/EventLogStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/RegularFile.h"

namespace trv::console {
namespace {

// Reads or writes until done, an error or the end of the file.
template <typename Op>
size_t Transfer(Op op, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = op(done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<FileInput> FileInput::Open(const std::string& path)
{
    FileRefusal refusal;
    const int fd = OpenRegularFile(path, refusal);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<FileInput>(new FileInput(fd));
}

FileInput::~FileInput()
{
    ::close(fd_);
}

uint64_t FileInput::Size()
{
    struct stat st {};
    return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

size_t FileInput::Read(void* buffer, size_t size)
{
    auto* out = static_cast<char*>(buffer);
    return Transfer([&](size_t at, size_t n) { return ::read(fd_, out + at, n); }, size);
}

void FileInput::Rewind()
{
    ::lseek(fd_, 0, SEEK_SET);
}

std::unique_ptr<ReplacingFile> ReplacingFile::Create(const std::string& path)
{
    // A hidden name in the target's folder, so the final rename stays on one
    // file system; created exclusively, with the permissions a new file gets.
    std::random_device random;
    const std::string stem = FolderOf(path) + "." + FileNameOf(path) + ".";
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = stem + std::to_string(random() % 1000000u) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<ReplacingFile>(new ReplacingFile(fd, path, temporary));
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

ReplacingFile::ReplacingFile(int fd, std::string path, std::string temporary)
    : fd_(fd), path_(std::move(path)), temporary_(std::move(temporary))
{
}

ReplacingFile::~ReplacingFile()
{
    Discard();
}

void ReplacingFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
        fd_ = -1;
    }
}

size_t ReplacingFile::Write(const void* data, size_t size)
{
    const auto* in = static_cast<const char*>(data);
    return Transfer([&](size_t at, size_t n) { return ::write(fd_, in + at, n); }, size);
}

void ReplacingFile::Commit()
{
    const bool written = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary_.c_str());
        throw EventLogError("Couldn't replace file '" + FileNameOf(path_) + "': " + reason);
    }
}

size_t MemoryInput::Read(void* buffer, size_t size)
{
    const size_t n = size < size_ - position_ ? size : size_ - position_;
    if (n)
        std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

size_t MemoryOutput::Write(const void* data, size_t size)
{
    const size_t room = limit_ - bytes_.size();
    const size_t n = size < room ? size : room;
    bytes_.append(static_cast<const char*>(data), n);
    return n;
}

}  // namespace trv::console
