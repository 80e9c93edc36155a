#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/imaging/CheckImageCodecs.h"
#include "engine/imaging/ImgErrors.h"
#include "engine/imaging/ImgFiles.h"

namespace trv {

// WriteJPG flag: the pixels are (Y, Cb, Cr) and are stored as they are.
constexpr uint32_t IMG_JPG_INPUT_YCBCR = 16;

// The imaging binding: JPEG (libjpeg-turbo), PNG (libpng), PPM and BMP (our
// own) behind the operations the writers and the image loader call. Pixel
// buffers hold three components per pixel, rows top first, one byte each or
// 16-bit little-endian words. Every failure leaves its code in the calling
// thread's last error and returns false or none; nothing here ends the
// process. Reads and writes on different handles may run in two threads.
class KV_ImgSource {
public:
    // Runs the codec self-test; throws std::runtime_error with its message
    // when it fails.
    explicit KV_ImgSource(const ImageCodecProbe& probe = {});

    static std::string ErrorText(int32_t code) { return ImgErrorText(code); }
    int32_t GetLastError() const noexcept { return ImgLastError(); }

    // Creates the file, which replaces an existing one when CloseDest
    // succeeds (see ImgDest::Create); none on failure, with errno and the
    // temporary that could not be created in refusedTemporary when given.
    std::unique_ptr<ImgDest> OpenFileDest(const std::string& fileName, std::string* refusedTemporary = nullptr);
    // bitsPerPixel 24; quality is clamped to 1-100; flags 0 or IMG_JPG_INPUT_YCBCR.
    bool WriteJPG(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int64_t rowBytes, int32_t quality, uint32_t flags);
    // bitsPerPixel 24 (largest value up to 255) or 48 (256 to 65535); the row
    // length counts components, so width x 3 serves both depths.
    bool WritePNM(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int64_t rowComponents, int32_t maxValue);
    // Compression level (clamped to 0-9) of the PNG files this binding writes after it.
    void PNGSetCompressionOptions(int32_t level) noexcept;
    // Truecolour (colour type 2) with bitDepth 8 or 16.
    bool WritePNG(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int64_t rowBytes,
                  int32_t bitDepth, int32_t colorType);
    // bitsPerPixel 24; top line first in the buffer.
    bool WriteBMP(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int64_t rowBytes);
    // Completes and closes the file, which then takes its name; false when
    // any write, the close or the rename failed, with the system's error
    // in systemError and whether it was the rename in renameRefused when given.
    bool CloseDest(std::unique_ptr<ImgDest> dest, int* systemError = nullptr, bool* renameRefused = nullptr);

    // Opens the file for reading; none on failure.
    std::unique_ptr<ImgSrc> OpenFileSource(const std::string& fileName);
    // Bits per component.
    bool GetPNGDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& bitDepth);
    // Largest sample value.
    bool GetPNMDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& maxValue);
    bool GetBMPDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& bitsPerPixel);
    bool GetJPGDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& bitsPerPixel);
    bool Seek(ImgSrc* src, int64_t offset);
    // The whole image as R, G, B rows (bitsPerPixel 24 or 48; BMP and JPEG
    // 24 only); grey, palette and alpha images come as RGB. None on failure.
    std::optional<std::vector<uint8_t>> ReadPNG(ImgSrc* src, int32_t& width, int32_t& height, int32_t bitsPerPixel);
    std::optional<std::vector<uint8_t>> ReadPNM(ImgSrc* src, int32_t& width, int32_t& height, int32_t bitsPerPixel);
    std::optional<std::vector<uint8_t>> ReadBMP(ImgSrc* src, int32_t& width, int32_t& height, int32_t bitsPerPixel);
    std::optional<std::vector<uint8_t>> ReadJPG(ImgSrc* src, int32_t& width, int32_t& height, int32_t bitsPerPixel);
    void CloseSource(std::unique_ptr<ImgSrc> src) noexcept { src.reset(); }

private:
    int32_t pngLevel_ = 9;
};

}  // namespace trv
