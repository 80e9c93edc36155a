#include "engine/audio/WavFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "engine/records/ByteOrder.h"
#include "platform/file/TemporaryFile.h"

namespace trv {
namespace {

// KSDATAFORMAT_SUBTYPE_PCM {00000001-0000-0010-8000-00AA00389B71} as stored.
constexpr std::array<uint8_t, 16> kPcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::array<uint8_t, WavFile::kHeaderSize> HeaderTemplate()
{
    std::array<uint8_t, WavFile::kHeaderSize> h{};
    auto tag = [&](std::size_t at, const char* four) {
        for (int i = 0; i < 4; ++i)
            h[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(four[i]);
    };
    tag(0, "RIFF");
    tag(8, "WAVE");
    tag(12, "fmt ");
    StoreLE32(&h[16], 40);
    StoreLE16(&h[20], 0xFFFE);
    StoreLE16(&h[22], 2);
    StoreLE32(&h[24], 44100);
    StoreLE32(&h[28], 2 * 2 * 44100);
    StoreLE16(&h[32], 4);
    StoreLE16(&h[34], 16);
    StoreLE16(&h[36], 22);
    for (std::size_t i = 0; i < kPcmGuid.size(); ++i)
        h[44 + i] = kPcmGuid[i];
    tag(60, "data");
    return h;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing to a file says no more room.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

WavFile::WavFile(bool write, bool overwrite, const std::string& name, std::string* refusedTemporary)
{
    if (!write)
        throw std::runtime_error("WAV File reading is not supported.");
    struct stat st;
    if (!overwrite && ::lstat(name.c_str(), &st) == 0)
        throw std::runtime_error("File '" + BaseName(name) + "' already exists.");
    // The header goes into a new temporary, which then takes the name: what
    // stood there (an old file, another user's link, a named pipe) is
    // replaced, never written through or waited on.
    std::string temporary;
    fd_ = CreateTemporaryBeside(name, 0644, temporary);
    if (fd_ < 0) {
        const int error = errno;
        if (refusedTemporary)
            *refusedTemporary = temporary;
        throw std::system_error(error, std::generic_category(), "Failed to create file '" + BaseName(temporary) + "'.");
    }
    const auto header = HeaderTemplate();
    if (!WriteAll(fd_, header.data(), header.size())) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "Failed to write header");
    }
    if (!RenameTemporary(temporary, name)) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw std::system_error(error, std::generic_category(), "Failed to create file '" + BaseName(name) + "'.");
    }
    headerWritten_ = true;
    bytesWritten_ = kHeaderSize;
}

WavFile::~WavFile()
{
    if (fd_ < 0)
        return;
    if (headerWritten_)
        PatchHeader();
    ::close(fd_);
}

int64_t WavFile::Write(const void* data, int64_t count)
{
    if (count <= 0)
        return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            lastError_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (done < count && done > 0 && start >= 0) {
        // A write cut short (disk full, file size limit) would leave part of
        // a frame: the file keeps whole writes only.
        if (::ftruncate(fd_, start) == 0 && ::lseek(fd_, start, SEEK_SET) == start)
            done = 0;
    }
    bytesWritten_ += static_cast<uint64_t>(done);
    if (done > 0)
        PatchHeader();
    return done;
}

void WavFile::PatchHeader()
{
    const uint32_t bytesPerSample = (validBits_ + 7u) / 8u;
    // Sizes beyond the 32-bit fields cannot be stored; the saver never lets
    // the file grow that far.
    const uint64_t size = bytesWritten_ < kMaxFileSize ? bytesWritten_ : kMaxFileSize;
    struct Field {
        off_t at;
        int bytes;
        uint32_t value;
    };
    auto header = HeaderTemplate();
    const Field fields[] = {
        {4, 4, static_cast<uint32_t>(size - 8)},
        {22, 2, channels_},
        {24, 4, sampleRate_},
        {28, 4, channels_ * bytesPerSample * sampleRate_},
        {32, 2, channels_ * bytesPerSample},
        {34, 2, (validBits_ + 7u) & 0xFFF8u},
        {38, 2, validBits_},
        {40, 4, channelMask_},
        {64, 4, static_cast<uint32_t>(size - kHeaderSize)},
    };
    for (const Field& f : fields) {
        if (f.bytes == 2)
            StoreLE16(&header[static_cast<std::size_t>(f.at)], static_cast<uint16_t>(f.value));
        else
            StoreLE32(&header[static_cast<std::size_t>(f.at)], f.value);
    }
    // One write: a process killed in between leaves the old header or the new one.
    ::pwrite(fd_, header.data(), header.size(), 0);
}

}  // namespace trv
