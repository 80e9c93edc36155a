// The writers that go through the imaging binding: JPEG, PPM, PNG and BMP.
#include <exception>
#include <vector>

#include "engine/save/ImageWriters.h"

namespace trv {

// Returns false when Open gives no destination; otherwise ownership of the destination passes to
// Finish, which settles the result from the binding's outcome.
bool ImageWriters::SaveAsJPG(const std::string& fileName, const uint8_t* pixels, int32_t width, int32_t height)
{
    const std::string name = WithExtension(fileName, ".JPG");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    // The stride is formed in 64 bits so width * 3 cannot overflow int32_t.
    const bool written =
        imaging_.WriteJPG(dest.get(), pixels, width, height, 24, int64_t{width} * 3, GetJpgQuality(), 0);
    return Finish(std::move(dest), written);
}

bool ImageWriters::SaveAsJPGFromYCbCr(const std::string& fileName, const uint8_t* pixels, int32_t width, int32_t height)
{
    const std::string name = WithExtension(fileName, ".JPG");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    // Sized in size_t so width * height * 3 is never formed in int32_t. A failed allocation still
    // hands the open destination to Finish.
    std::vector<uint8_t> ycbcr;
    try {
        ycbcr.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    } catch (const std::exception&) {  // out of memory, or more than memory can hold
        SetImgLastError(IMG_ERR_MEMORY);
        return Finish(std::move(dest), false);
    }
    // A null source is refused only when there is something to read; a 0-wide or 0-high image goes
    // on with an empty buffer.
    if (!pixels && !ycbcr.empty()) {
        SetImgLastError(IMG_ERR_BAD_PARAM);
        return Finish(std::move(dest), false);
    }
    // Rotates each byte triple (a, b, c) to (b, c, a), so bytes 10, 20, 30 become 20, 30, 10,
    // before the copy is written with IMG_JPG_INPUT_YCBCR.
    for (std::size_t i = 0; i < ycbcr.size(); i += 3) {
        ycbcr[i] = pixels[i + 1];
        ycbcr[i + 1] = pixels[i + 2];
        ycbcr[i + 2] = pixels[i];
    }
    const bool written = imaging_.WriteJPG(dest.get(), ycbcr.data(), width, height, 24, int64_t{width} * 3,
                                           GetJpgQuality(), IMG_JPG_INPUT_YCBCR);
    return Finish(std::move(dest), written);
}

bool ImageWriters::SaveAsPPM(const std::string& fileName, const uint8_t* pixels16, const uint8_t* pixels8,
                             int32_t width, int32_t height)
{
    const std::string name = WithExtension(fileName, ".PPM");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    bool written = true;
    // The 16-bit buffer wins when both are given. 48 bits per pixel goes with a largest sample of
    // 65535 and 24 bits with 255. With neither buffer, written stays true and only Finish runs.
    if (pixels16)
        written = imaging_.WritePNM(dest.get(), pixels16, width, height, 48, int64_t{width} * 3, 65535);
    else if (pixels8)
        written = imaging_.WritePNM(dest.get(), pixels8, width, height, 24, int64_t{width} * 3, 255);
    return Finish(std::move(dest), written);
}

bool ImageWriters::SaveAsPNG(const std::string& fileName, const uint8_t* pixels16, const uint8_t* pixels8,
                             int32_t width, int32_t height)
{
    // The level is applied to the binding before Open, so it is set even when the file cannot be
    // opened.
    imaging_.PNGSetCompressionOptions(GetPngLevel());
    const std::string name = WithExtension(fileName, ".PNG");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    bool written = true;
    // The stride is 6 bytes per pixel for 16-bit samples and 3 for 8-bit; width 1000 gives 6000 or
    // 3000.
    if (pixels16)
        written = imaging_.WritePNG(dest.get(), pixels16, width, height, int64_t{width} * 6, 16, 2);
    else if (pixels8)
        written = imaging_.WritePNG(dest.get(), pixels8, width, height, int64_t{width} * 3, 8, 2);
    return Finish(std::move(dest), written);
}

bool ImageWriters::SaveAsBMP(const std::string& fileName, const uint8_t* pixels, int32_t width, int32_t height)
{
    const std::string name = WithExtension(fileName, ".BMP");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    const bool written = imaging_.WriteBMP(dest.get(), pixels, width, height, 24, int64_t{width} * 3);
    return Finish(std::move(dest), written);
}

}  // namespace trv
