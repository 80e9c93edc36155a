#include "updater/vxf/VXFReader.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/RegularFile.h"

namespace {

// Reads up to n bytes, retrying short reads; returns the count read.
std::size_t ReadFully(int fd, std::uint8_t* buffer, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, buffer + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

}  // namespace

FirmwareBlockHeader FirmwareBlockHeader::Decode(const std::uint8_t* bytes)
{
    FirmwareBlockHeader h;
    std::copy(bytes, bytes + vxf::kBlockHeaderSize, h.bytes.begin());
    h.devTypeId = vxf::GetLe32(bytes + vxf::kDevTypeOffset);
    h.blockType = vxf::GetLe32(bytes + vxf::kBlockTypeOffset);
    h.build = vxf::GetLe16(bytes + vxf::kBuildOffset);
    h.minor = bytes[vxf::kMinorOffset];
    h.major = bytes[vxf::kMajorOffset];
    h.payloadSize = vxf::GetLe32(bytes + vxf::kSizeOffset);
    h.payloadOffset = vxf::GetLe32(bytes + vxf::kPayloadOffsetOffset);
    h.payloadSum = vxf::GetLe32(bytes + vxf::kPayloadSumOffset);
    return h;
}

VXFReader::VXFReader(const std::string& path, VxfSharing sharing)
{
    trv::FileRefusal refusal;
    fd_ = trv::OpenRegularFile(path, refusal);
    // Writers are kept out by the lock; the console's reader takes it
    // exclusively, so nobody else gets in while it lives.
    const int lockMode = sharing == VxfSharing::Exclusive ? LOCK_EX : LOCK_SH;
    if (fd_ >= 0 && flock(fd_, lockMode | LOCK_NB) != 0) {
        close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        throw VxfError("Could not open '" + path + "'.");
    try {
        if (ReadFully(fd_, header_.data(), header_.size()) < header_.size())
            throw VxfError("Failed to read '" + path + "'.");
        if (header_[0] != 'V' || header_[1] != 'X' || header_[2] != 'F' || header_[3] != 0)
            throw VxfError("Invalid file '" + path + "'.");
        if (Adler32(header_.data(), vxf::kFileHeaderSumOffset) !=
            vxf::GetLe32(header_.data() + vxf::kFileHeaderSumOffset))
            throw VxfError("Checksum error on file header '" + path + "'.");
        std::uint8_t raw[vxf::kBlockHeaderSize];
        for (unsigned n = 0;; ++n) {
            if (ReadFully(fd_, raw, sizeof raw) < sizeof raw)
                break;
            if (Adler32(raw, vxf::kHeaderSumOffset) != vxf::GetLe32(raw + vxf::kHeaderSumOffset))
                throw VxfError("Block checksum error in block header, block #" + std::to_string(n));
            FirmwareBlockHeader h = FirmwareBlockHeader::Decode(raw);
            // The walk follows the sizes; a size past the end simply ends it.
            if (lseek(fd_, static_cast<off_t>(h.payloadSize), SEEK_CUR) < 0)
                break;
            blocks_.push_back(h);
        }
    } catch (...) {
        close(fd_);
        fd_ = -1;
        throw;
    }
}

VXFReader::~VXFReader()
{
    if (fd_ >= 0)
        close(fd_);
}

const FirmwareBlockHeader* VXFReader::FindBlock(std::uint32_t devTypeId, std::uint32_t blockType) const
{
    for (const FirmwareBlockHeader& h : blocks_)
        if (h.devTypeId == devTypeId && h.blockType == blockType)
            return &h;
    return nullptr;
}

int VXFReader::GetBlockVersion(std::uint32_t devTypeId, std::uint32_t blockType, std::uint16_t& build,
                               std::uint8_t& major, std::uint8_t& minor) const
{
    build = 0;
    major = 0;
    minor = 0;
    const FirmwareBlockHeader* h = FindBlock(devTypeId, blockType);
    if (!h)
        return VXF_ERR_BLOCK_MISSING;
    build = h->build;
    major = h->major;
    minor = h->minor;
    return VXF_OK;
}

int VXFReader::ReadBlockData(std::uint32_t devTypeId, std::uint32_t blockType, std::unique_ptr<std::uint8_t[]>& data,
                             std::uint32_t& size)
{
    data.reset();
    size = 0;
    const FirmwareBlockHeader* h = FindBlock(devTypeId, blockType);
    if (!h)
        return VXF_ERR_BLOCK_MISSING;
    // The stored offset and size are checked against the file before any
    // allocation, so a damaged header cannot ask for gigabytes.
    struct stat st {};
    if (fstat(fd_, &st) != 0 || st.st_size < 0)
        return VXF_ERR_ACCESS;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    if (h->payloadOffset > fileSize || h->payloadSize > fileSize - h->payloadOffset)
        return VXF_ERR_ACCESS;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[h->payloadSize ? h->payloadSize : 1]);
    if (!buffer)
        return VXF_ERR_NO_MEMORY;
    if (lseek(fd_, static_cast<off_t>(h->payloadOffset), SEEK_SET) != static_cast<off_t>(h->payloadOffset))
        return VXF_ERR_ACCESS;
    if (ReadFully(fd_, buffer.get(), h->payloadSize) < h->payloadSize)
        return VXF_ERR_ACCESS;
    if (Adler32(buffer.get(), h->payloadSize) != h->payloadSum)
        return VXF_ERR_CHECKSUM;
    data = std::move(buffer);
    size = h->payloadSize;
    return VXF_OK;
}

std::uint32_t VXFReader::Adler32(const std::uint8_t* bytes, std::size_t length)
{
    constexpr std::uint32_t kModulus = 65521;
    constexpr std::size_t kRun = 5552;  // the longest run whose sums cannot overflow 32 bits
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    while (length > 0) {
        const std::size_t run = length < kRun ? length : kRun;
        for (std::size_t i = 0; i < run; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
        bytes += run;
        length -= run;
    }
    return b << 16 | a;
}
