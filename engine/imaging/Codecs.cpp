#include "engine/imaging/Codecs.h"

#include <new>

#include "engine/imaging/ImgErrors.h"

namespace trv::imgcodec {

bool AllocateImage(Image& image, int32_t width, int32_t height, int bytesPerPixel)
{
    const int64_t bytes = ImageBytes(width, height, bytesPerPixel);
    if (bytes < 0) {
        SetImgLastError(IMG_ERR_MEMORY);
        return false;
    }
    try {
        image.pixels.assign(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        SetImgLastError(IMG_ERR_MEMORY);
        return false;
    }
    image.width = width;
    image.height = height;
    return true;
}

bool AllocateImage(Image& image, int32_t width, int32_t height, int bytesPerPixel, ImgSrc& src, uint64_t storedRowBytes,
                   int cutShortCode)
{
    if (ImageBytes(width, height, bytesPerPixel) < 0) {
        SetImgLastError(IMG_ERR_MEMORY);
        return false;
    }
    if (!src.Holds(static_cast<uint64_t>(height), storedRowBytes)) {
        SetImgLastError(cutShortCode);
        return false;
    }
    return AllocateImage(image, width, height, bytesPerPixel);
}

}  // namespace trv::imgcodec
