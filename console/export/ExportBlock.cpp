#include "console/export/ExportBlock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/IpcName.h"

namespace trv::console {
namespace {

void PutU16(uint8_t* p, uint16_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The file behind the block's name.
std::string BlockPath()
{
    return ipc::ObjectPath(std::string(kExportBlockName).substr(1), ipc::Scope::Global);
}

// Why the block could not be made under its name. The name is fixed (the
// analyser opens it), so whatever holds it is named with its owner.
std::string CannotCreate(int err)
{
    const std::string path = BlockPath();
    struct stat st {};
    if (err != EEXIST || lstat(path.c_str(), &st) != 0)
        return "cannot create shared object " + path + ": " + std::strerror(err);
    const std::string owner = ipc::DescribeUser(st.st_uid);
    std::string what;
    if (S_ISLNK(st.st_mode))
        what = "is a symbolic link of " + owner;
    else if (S_ISDIR(st.st_mode))
        what = "is a folder of " + owner;
    else if (!S_ISREG(st.st_mode))
        what = "is not a regular file (of " + owner + ")";
    else
        what = "belongs to " + owner + ", not to you";
    return "shared object " + path + " " + what + "; remove it (its owner or root can)";
}

}  // namespace

void WriteExportHeader(uint8_t* header, uint16_t width, uint16_t height, uint16_t frames, uint16_t flags) noexcept
{
    PutU16(header + 0, kExportHeaderSize);
    PutU16(header + 2, width);
    PutU16(header + 4, height);
    PutU16(header + 6, frames);
    PutU16(header + 8, flags);
}

void CopyExportFrame(uint8_t* target, const uint8_t* s, size_t pixels, int bytesPerPixel) noexcept
{
    if (bytesPerPixel == 3) {
        std::memcpy(target, s, pixels * 3);
        return;
    }
    uint8_t* d = target;
    for (size_t pair = 0; pair < pixels / 2; ++pair, s += 6, d += 4) {
        d[0] = s[2];  // Cb0
        d[1] = s[1];  // Y0
        d[2] = s[0];  // Cr0
        d[3] = s[4];  // Y1
    }
    if (pixels % 2) {
        d[0] = s[2];
        d[1] = s[1];
    }
}

int ExportBlock::Create(int width, int height, int bytesPerPixel)
{
    Release();
    refusal_.clear();
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || (bytesPerPixel != 2 && bytesPerPixel != 3))
        return EXPORT_ERR_MAPPING;
    const uint64_t size = kExportHeaderSize + uint64_t{kExportFrames} * static_cast<uint64_t>(width) *
                                                  static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerPixel);
    // The analyser learns the size as eight hexadecimal digits.
    if (size > 0xFFFFFFFFull)
        return EXPORT_ERR_MAPPING;

    shm_unlink(kExportBlockName);
    const int fd = shm_open(kExportBlockName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        refusal_ = CannotCreate(errno);
        return EXPORT_ERR_MAPPING;
    }
    // Reserving the pages now turns a full /dev/shm into an error here
    // instead of a SIGBUS while a frame is copied.
    if (const int err = posix_fallocate(fd, 0, static_cast<off_t>(size)); err != 0) {
        close(fd);
        shm_unlink(kExportBlockName);
        refusal_ = "cannot reserve " + std::to_string(size) + " bytes for shared object " + BlockPath() + ": " +
                   std::strerror(err);
        return EXPORT_ERR_MAPPING;
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int mapErr = errno;
    close(fd);
    if (view == MAP_FAILED) {
        shm_unlink(kExportBlockName);
        refusal_ = "cannot map shared object " + BlockPath() + ": " + std::strerror(mapErr);
        return EXPORT_ERR_VIEW;
    }
    view_ = static_cast<uint8_t*>(view);
    size_ = size;
    width_ = width;
    height_ = height;
    bytesPerPixel_ = bytesPerPixel;
    frames_ = 0;
    WriteExportHeader(view_, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      bytesPerPixel == 2 ? kExportFlagUyvy : kExportFlagRgb);
    return -1;
}

bool ExportBlock::AddFrame(const uint8_t* pixels24) noexcept
{
    if (!view_ || Full())
        return false;
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    CopyExportFrame(view_ + kExportHeaderSize + pixels * static_cast<size_t>(bytesPerPixel_) * frames_, pixels24,
                    pixels, bytesPerPixel_);
    ++frames_;
    PutU16(view_ + 6, static_cast<uint16_t>(frames_));
    return true;
}

bool ExportBlock::Finished() const noexcept
{
    if (!view_)
        return false;
    // Another process writes this byte.
    return std::atomic_ref<uint8_t>(view_[8]).load(std::memory_order_acquire) & kExportFlagDone;
}

void ExportBlock::Release() noexcept
{
    if (!view_)
        return;
    munmap(view_, size_);
    shm_unlink(kExportBlockName);
    view_ = nullptr;
    size_ = 0;
    width_ = height_ = bytesPerPixel_ = frames_ = 0;
}

}  // namespace trv::console
