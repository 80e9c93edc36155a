#include "engine/imaging/KV_ImgSource.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "engine/imaging/Codecs.h"

namespace trv {
namespace {

bool Fail(int32_t code)
{
    SetImgLastError(code);
    return false;
}

// A write's arguments make sense: a destination, and pixels for every row of
// the given length (which holds a whole line).
bool WriteArgsValid(const ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int64_t rowBytes,
                    int bytesPerPixel)
{
    if (!dest || width < 0 || height < 0 || rowBytes < int64_t{width} * bytesPerPixel)
        return false;
    return pixels || int64_t{width} * height == 0;
}

// Runs a codec call, turning an allocation failure into its code.
template <class Call>
auto Guarded(Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        SetImgLastError(IMG_ERR_MEMORY);
        return {};
    }
}

template <class Open>
auto OpenFile(const std::string& fileName, Open open) -> decltype(open(fileName))
{
    try {
        auto handle = open(fileName);
        if (!handle)
            SetImgLastError(IMG_ERR_FILE_OPEN);
        return handle;
    } catch (const std::bad_alloc&) {
        SetImgLastError(IMG_ERR_MEMORY);
        return nullptr;
    }
}

std::optional<std::vector<uint8_t>> TakePixels(bool ok, imgcodec::Image& image, int32_t& width, int32_t& height)
{
    if (!ok)
        return std::nullopt;
    width = image.width;
    height = image.height;
    return std::move(image.pixels);
}

}  // namespace

KV_ImgSource::KV_ImgSource(const ImageCodecProbe& probe)
{
    const std::string failure = CheckImageCodecs(probe);
    if (!failure.empty())
        throw std::runtime_error(failure);
}

std::unique_ptr<ImgDest> KV_ImgSource::OpenFileDest(const std::string& fileName, std::string* refusedTemporary)
{
    return OpenFile(fileName, [&](const std::string& name) { return ImgDest::Create(name, refusedTemporary); });
}

bool KV_ImgSource::WriteJPG(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                            int64_t rowBytes, int32_t quality, uint32_t flags)
{
    if (bitsPerPixel != 24 || !WriteArgsValid(dest, pixels, width, height, rowBytes, 3))
        return Fail(IMG_ERR_BAD_PARAM);
    return Guarded([&] {
        return imgcodec::WriteJpeg(*dest, pixels, width, height, static_cast<std::size_t>(rowBytes),
                                   std::clamp(quality, 1, 100), (flags & IMG_JPG_INPUT_YCBCR) != 0);
    });
}

bool KV_ImgSource::WritePNM(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                            int64_t rowComponents, int32_t maxValue)
{
    const int componentBytes = bitsPerPixel / 24;
    if ((bitsPerPixel != 24 && bitsPerPixel != 48) ||
        !WriteArgsValid(dest, pixels, width, height, rowComponents * componentBytes, 3 * componentBytes))
        return Fail(IMG_ERR_BAD_PARAM);
    return Guarded([&] {
        return imgcodec::WritePnm(*dest, pixels, width, height,
                                  static_cast<std::size_t>(rowComponents) * componentBytes, bitsPerPixel == 48,
                                  maxValue);
    });
}

void KV_ImgSource::PNGSetCompressionOptions(int32_t level) noexcept
{
    pngLevel_ = std::clamp(level, 0, 9);
}

bool KV_ImgSource::WritePNG(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int64_t rowBytes,
                            int32_t bitDepth, int32_t colorType)
{
    if ((bitDepth != 8 && bitDepth != 16) || colorType != 2 ||
        !WriteArgsValid(dest, pixels, width, height, rowBytes, 3 * bitDepth / 8))
        return Fail(IMG_ERR_BAD_PARAM);
    return Guarded([&] {
        return imgcodec::WritePng(*dest, pixels, width, height, static_cast<std::size_t>(rowBytes), bitDepth,
                                  pngLevel_);
    });
}

bool KV_ImgSource::WriteBMP(ImgDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                            int64_t rowBytes)
{
    if (bitsPerPixel != 24 || !WriteArgsValid(dest, pixels, width, height, rowBytes, 3))
        return Fail(IMG_ERR_BAD_PARAM);
    return Guarded(
        [&] { return imgcodec::WriteBmp(*dest, pixels, width, height, static_cast<std::size_t>(rowBytes)); });
}

bool KV_ImgSource::CloseDest(std::unique_ptr<ImgDest> dest, int* systemError, bool* renameRefused)
{
    if (!dest)
        return Fail(IMG_ERR_BAD_PARAM);
    const bool closed = dest->Close();
    if (systemError)
        *systemError = dest->SystemError();
    if (renameRefused)
        *renameRefused = dest->RenameRefused();
    return closed ? true : Fail(IMG_ERR_FILE_WRITE);
}

std::unique_ptr<ImgSrc> KV_ImgSource::OpenFileSource(const std::string& fileName)
{
    return OpenFile(fileName, &ImgSrc::Open);
}

namespace {

template <class DimsFn>
bool GetDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& depth, DimsFn dimsFn)
{
    if (!src)
        return Fail(IMG_ERR_BAD_PARAM);
    imgcodec::Dims dims;
    if (!Guarded([&] { return dimsFn(*src, dims); }))
        return false;
    width = dims.width;
    height = dims.height;
    depth = dims.depth;
    return true;
}

template <class ReadFn>
std::optional<std::vector<uint8_t>> ReadImage(ImgSrc* src, int32_t& width, int32_t& height, bool valid, ReadFn readFn)
{
    if (!src || !valid) {
        SetImgLastError(IMG_ERR_BAD_PARAM);
        return std::nullopt;
    }
    imgcodec::Image image;
    const bool ok = Guarded([&] { return readFn(*src, image); });
    return TakePixels(ok, image, width, height);
}

}  // namespace

bool KV_ImgSource::GetPNGDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& bitDepth)
{
    return GetDims(src, width, height, bitDepth, imgcodec::PngDims);
}

bool KV_ImgSource::GetPNMDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& maxValue)
{
    return GetDims(src, width, height, maxValue, imgcodec::PnmDims);
}

bool KV_ImgSource::GetBMPDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& bitsPerPixel)
{
    return GetDims(src, width, height, bitsPerPixel, imgcodec::BmpDims);
}

bool KV_ImgSource::GetJPGDims(ImgSrc* src, int32_t& width, int32_t& height, int32_t& bitsPerPixel)
{
    return GetDims(src, width, height, bitsPerPixel, imgcodec::JpegDims);
}

bool KV_ImgSource::Seek(ImgSrc* src, int64_t offset)
{
    if (!src || offset < 0 || offset > INT32_MAX)
        return Fail(IMG_ERR_BAD_PARAM);
    return src->Seek(static_cast<long>(offset)) ? true : Fail(IMG_ERR_FILE_READ);
}

std::optional<std::vector<uint8_t>> KV_ImgSource::ReadPNG(ImgSrc* src, int32_t& width, int32_t& height,
                                                          int32_t bitsPerPixel)
{
    const bool deep = bitsPerPixel == 48;
    return ReadImage(src, width, height, deep || bitsPerPixel == 24,
                     [&](ImgSrc& s, imgcodec::Image& image) { return imgcodec::ReadPng(s, deep, image); });
}

std::optional<std::vector<uint8_t>> KV_ImgSource::ReadPNM(ImgSrc* src, int32_t& width, int32_t& height,
                                                          int32_t bitsPerPixel)
{
    const bool deep = bitsPerPixel == 48;
    return ReadImage(src, width, height, deep || bitsPerPixel == 24,
                     [&](ImgSrc& s, imgcodec::Image& image) { return imgcodec::ReadPnm(s, deep, image); });
}

std::optional<std::vector<uint8_t>> KV_ImgSource::ReadBMP(ImgSrc* src, int32_t& width, int32_t& height,
                                                          int32_t bitsPerPixel)
{
    return ReadImage(src, width, height, bitsPerPixel == 24, imgcodec::ReadBmp);
}

std::optional<std::vector<uint8_t>> KV_ImgSource::ReadJPG(ImgSrc* src, int32_t& width, int32_t& height,
                                                          int32_t bitsPerPixel)
{
    return ReadImage(src, width, height, bitsPerPixel == 24, imgcodec::ReadJpeg);
}

}  // namespace trv
