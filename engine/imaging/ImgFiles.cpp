#include "engine/imaging/ImgFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file/RegularFile.h"
#include "platform/file/TemporaryFile.h"

namespace trv {

std::unique_ptr<ImgDest> ImgDest::Create(const std::string& fileName, std::string* refusedTemporary)
{
    std::string temporary;
    const int fd = CreateTemporaryBeside(fileName, 0666, temporary);
    // A second descriptor of the same open file keeps the temporary's lock
    // from the close, which reports what a delayed write failed, until the
    // rename is done: without it a cleaner could take the finished file for
    // a leftover.
    const int lock = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) {
        const int error = errno;
        if (fd >= 0) {
            ::unlink(temporary.c_str());
            ::close(fd);
        }
        if (refusedTemporary)
            *refusedTemporary = temporary;
        errno = error;
        return nullptr;
    }
    std::unique_ptr<ImgDest> dest;
    try {
        dest = FromDescriptor(fd);
    } catch (...) {
        ::unlink(temporary.c_str());
        ::close(lock);
        throw;
    }
    dest->temporary_ = std::move(temporary);
    dest->finalName_ = fileName;
    dest->lock_ = lock;
    return dest;
}

std::unique_ptr<ImgDest> ImgDest::FromDescriptor(int fd)
{
    try {
        return std::unique_ptr<ImgDest>(new ImgDest(fd));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

ImgDest::ImgDest(int fd) : fd_(fd), buffer_(new uint8_t[kChunk]) {}

ImgDest::~ImgDest()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    if (lock_ >= 0)
        ::close(lock_);
}

bool ImgDest::WriteThrough(const uint8_t* data, std::size_t size) noexcept
{
    while (size > 0 && !failed_) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            // A write of nothing to a file says no more room.
            error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return !failed_;
}

bool ImgDest::Write(const void* data, std::size_t size) noexcept
{
    if (failed_ || fd_ < 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (used_ + size <= kChunk) {
        std::memcpy(buffer_.get() + used_, bytes, size);
        used_ += size;
        return true;
    }
    // Large blocks (whole images) go straight to the file.
    return Flush() && WriteThrough(bytes, size);
}

uint8_t* ImgDest::Claim(std::size_t size) noexcept
{
    if (failed_ || fd_ < 0 || size > kChunk)
        return nullptr;
    if (used_ + size > kChunk && !Flush())
        return nullptr;
    uint8_t* room = buffer_.get() + used_;
    used_ += size;
    return room;
}

bool ImgDest::Flush() noexcept
{
    if (fd_ < 0)
        return false;
    const std::size_t n = used_;
    used_ = 0;
    return WriteThrough(buffer_.get(), n);
}

bool ImgDest::Close() noexcept
{
    if (fd_ < 0)
        return false;
    Flush();
    if (::close(fd_) != 0 && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    fd_ = -1;
    if (!temporary_.empty()) {
        if (failed_) {
            ::unlink(temporary_.c_str());
        } else if (!RenameTemporary(temporary_, finalName_)) {
            failed_ = true;
            error_ = errno;
            renameRefused_ = true;
        }
        temporary_.clear();
    }
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
    return !failed_;
}

std::unique_ptr<ImgSrc> ImgSrc::Open(const std::string& fileName)
{
    FileRefusal refusal;
    const int fd = OpenRegularFile(fileName, refusal);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    return FromStream(stream);
}

std::unique_ptr<ImgSrc> ImgSrc::FromStream(std::FILE* stream)
{
    try {
        return std::unique_ptr<ImgSrc>(new ImgSrc(stream));
    } catch (...) {
        std::fclose(stream);
        throw;
    }
}

ImgSrc::~ImgSrc()
{
    if (stream_)
        std::fclose(stream_);
}

std::size_t ImgSrc::Read(void* data, std::size_t size) noexcept
{
    return std::fread(data, 1, size, stream_);
}

bool ImgSrc::Seek(long offset) noexcept
{
    return std::fseek(stream_, offset, SEEK_SET) == 0;
}

bool ImgSrc::Holds(std::uint64_t rows, std::uint64_t rowBytes) noexcept
{
    const long at = std::ftell(stream_);
    if (at < 0 || std::fseek(stream_, 0, SEEK_END) != 0)
        return true;
    const long end = std::ftell(stream_);
    if (std::fseek(stream_, at, SEEK_SET) != 0 || end < at)
        return true;
    const auto left = static_cast<std::uint64_t>(end - at);
    return rows == 0 || rowBytes <= left / rows;
}

}  // namespace trv
