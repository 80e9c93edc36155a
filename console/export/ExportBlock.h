#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace trv::console {

// Why an analyser export failed; the lParam of CORE_NOTIFY_EXPORT_FAILED.
enum : int {
    EXPORT_ERR_MAPPING = 0,         // creating the shared-memory block failed
    EXPORT_ERR_VIEW = 1,            // mapping the block failed
    EXPORT_ERR_DEPTH = 2,           // no 24-bit pixel buffer, or a colour space outside 0 to 2
    EXPORT_ERR_FORMAT_CHANGED = 3,  // a later frame differs from the first
    EXPORT_ERR_LAUNCH = 4,          // starting the analyser failed
};

// The block the outside analyser opens by this name; outside programs must
// find it, so it carries no namespace prefix.
inline constexpr char kExportBlockName[] = "/TRV_QRV_ShareBuffer";
inline constexpr int kExportHeaderSize = 10;
inline constexpr int kExportFrames = 8;
// Flags of the header: the frame packing, and the analyser's "finished" bit.
inline constexpr uint16_t kExportFlagDone = 0x1;
inline constexpr uint16_t kExportFlagUyvy = 0x4;
inline constexpr uint16_t kExportFlagRgb = 0x8;

// Writes the 10-byte header, little-endian field by field.
void WriteExportHeader(uint8_t* header, uint16_t width, uint16_t height, uint16_t frames, uint16_t flags) noexcept;

// Copies one frame of `pixels` 24-bit pixels into the block: unchanged for
// 3 bytes per pixel; packed as Cb Y Cr Y for 2 (the source holds Cr Y Cb per
// pixel), an odd last pixel giving its Cb and Y only.
void CopyExportFrame(uint8_t* target, const uint8_t* pixels24, size_t pixels, int bytesPerPixel) noexcept;

// One export's shared-memory block: created fresh for every export (a
// leftover of that name is unlinked, never reused, since an analyser may
// still map it), filled by the save worker, read by the analyser, unlinked
// on release. Width, height, bytes per pixel and the frame count live here,
// never read back from the shared header.
class ExportBlock {
public:
    ExportBlock() = default;
    ~ExportBlock() { Release(); }
    ExportBlock(const ExportBlock&) = delete;
    ExportBlock& operator=(const ExportBlock&) = delete;

    // Creates and maps the block for eight frames and writes its header.
    // Returns -1, or EXPORT_ERR_MAPPING (creating or sizing failed, also a
    // size the command line cannot carry) or EXPORT_ERR_VIEW (mapping failed).
    int Create(int width, int height, int bytesPerPixel);
    // Why the last Create failed, naming the file and its owner or the
    // reason (a file of another user's under the name, a full folder);
    // empty when there is nothing to add to the error code.
    const std::string& Refusal() const noexcept { return refusal_; }
    // Copies the next frame and counts it in the header; false once full.
    bool AddFrame(const uint8_t* pixels24) noexcept;

    bool Mapped() const noexcept { return view_ != nullptr; }
    uint64_t Size() const noexcept { return size_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    int FramesStored() const noexcept { return frames_; }
    bool Full() const noexcept { return frames_ >= kExportFrames; }
    // The analyser has set the header's finished bit.
    bool Finished() const noexcept;
    // Unmaps the block and removes its name.
    void Release() noexcept;

private:
    uint8_t* view_ = nullptr;
    uint64_t size_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bytesPerPixel_ = 0;
    int frames_ = 0;
    std::string refusal_;
};

}  // namespace trv::console
