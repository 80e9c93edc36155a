#include "edid/api/ECHexDumpParser.h"
#include "edid/api/ECPrimary.h"
#include "edid/core/ECFormat.h"
#include "platform/file/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBlockSize = 128;
constexpr size_t kMaxLoadBytes = 32768;
constexpr size_t kReadChunk = 65536;
constexpr size_t kPieceSize = 1024;

std::atomic<unsigned> g_tempCounter{0};

// The extension with its dot, lower-cased; empty when the last path
// component has none.
std::string Extension(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return ECLower(name.substr(dot));
}

// Closes a descriptor on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

ssize_t ReadSome(int fd, void* buffer, size_t size)
{
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Each piece of the text format goes through a buffer of fixed size and is
// written only when it fits.
bool WritePiece(int fd, const std::string& piece)
{
    if (piece.size() >= kPieceSize)
        return true;
    return WriteAll(fd, piece.data(), piece.size());
}

}  // namespace

int ECPrimary::ParseHexDump(uint8_t* out, const char* text, size_t length)
{
    ECHexDumpParser parser(out);
    parser.Feed(text, length);
    const int n = parser.Finish();
    if (parser.OverLimit())
        ShowBox(true, "More than 255 blocks.");
    return n;
}

bool ECPrimary::ReadBinFile(int fd, size_t size, uint8_t* blocks, int& nibbles, const std::string&)
{
    if (size > kMaxLoadBytes) {
        ShowBox(true, "Too many blocks - E-EDID Can contain a maximum of 255 blocks!");
        return false;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = ReadSome(fd, blocks + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    nibbles = static_cast<int>(2 * got);
    return true;
}

bool ECPrimary::ReadHexFile(int fd, uint8_t* blocks, int& nibbles, const std::string&)
{
    ECHexDumpParser parser(blocks);
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        ssize_t n = ReadSome(fd, chunk.data(), chunk.size());
        if (n <= 0)
            break;
        parser.Feed(chunk.data(), static_cast<size_t>(n));
        if (parser.OverLimit())
            break;
    }
    nibbles = parser.Finish();
    if (parser.OverLimit()) {
        ShowBox(true, "More than 255 blocks.");
        return false;
    }
    return true;
}

void ECPrimary::LoadBlocksFromFile(const std::string& name)
{
    trv::FileRefusal refusal;
    FileDescriptor fd(trv::OpenRegularFile(name, refusal));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        std::string text = "Failed to open file '" + name + "'.";
        if (refusal == trv::FileRefusal::NotRegular)
            text += "\r\n" + trv::NotRegularFileText(name) + ".";
        ShowBox(true, text);
        return;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    std::vector<uint8_t> blocks(ECHexDumpParser::kOutputSize, 0);
    int nibbles = 0;

    const std::string ext = Extension(name);
    bool ok;
    if (ext == ".bin") {
        ok = ReadBinFile(fd.Get(), size, blocks.data(), nibbles, name);
    } else {
        if (ext != ".ecd" && !ext.empty())
            ShowBox(false, "Unknown file extension - Trying as hex-dump");
        ok = ReadHexFile(fd.Get(), blocks.data(), nibbles, name);
    }
    if (!ok)
        return;

    if (nibbles % 2 != 0) {
        // Half a byte: a byte count would name a size that was never loaded.
        ShowBox(true,
                ECFormat("Error: Loaded an odd number of hex digits (%d) - the last byte is incomplete", nibbles));
        return;
    }
    if (nibbles % (2 * kBlockSize) != 0) {
        ShowBox(true, ECFormat("Error: Loaded %d bytes, but Loadsize must be a multiple of 128 bytes", nibbles / 2));
        return;
    }
    ClearBlocks();
    const int count = nibbles / (2 * kBlockSize);
    // One catch-up for the whole file, inside one tree update.
    if (window_)
        window_->BeginTreeUpdate();
    collection_->BeginLoad();
    for (int i = 0; i < count; ++i)
        collection_->AddBlock(blocks.data() + i * kBlockSize, kBlockSize);
    collection_->EndLoad();
    if (window_)
        window_->EndTreeUpdate();
}

bool ECPrimary::WriteContents(int fd, const std::string& ext)
{
    const int count = collection_->GetBlockCount();
    if (ext == ".bin") {
        uint8_t buffer[kBlockSize];
        for (int i = 0; i < count; ++i)
            if (collection_->GetBlock(i)->CopyBytes(buffer, kBlockSize) == kBlockSize &&
                !WriteAll(fd, buffer, kBlockSize))
                return false;
        return true;
    }
    if (!WritePiece(fd, ";Created with Marovek EDID Editor library\r\n"))
        return false;
    for (int i = 0; i < count; ++i) {
        ECRootParser* block = collection_->GetBlock(i);
        if (!WritePiece(fd, ECFormat("\r\n;%d - %s:\r\n", i, block->GetBlockName().c_str())))
            return false;
        if (block->GetLength() != kBlockSize)
            continue;
        const uint8_t* b = block->GetBytes();
        for (int k = 0; k < 16; ++k) {
            const uint8_t* r = b + 8 * k;
            if (!WritePiece(fd, ECFormat("$%.2x - %.2x %.2x %.2x %.2x  %.2x %.2x %.2x %.2x\r\n", 8 * k, r[0], r[1],
                                         r[2], r[3], r[4], r[5], r[6], r[7])))
                return false;
        }
    }
    return WritePiece(fd, "\r\n;End of file\r\n");
}

void ECPrimary::SaveBlocksToFile(const std::string& name)
{
    // Written beside the target and renamed over it, so a failed save
    // leaves the old file as it was.
    const std::string temp = name + ECFormat(".%d-%u.tmp", static_cast<int>(::getpid()), g_tempCounter.fetch_add(1));
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        ShowBox(true, "Unable to create save file");
        return;
    }
    struct stat old {};
    if (::stat(name.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.Get(), old.st_mode & 07777);

    bool ok = WriteContents(fd.Get(), Extension(name));
    ok = (::close(fd.Release()) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), name.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        ShowBox(true, "Unable to create save file");
    }
}
