#include "engine/imaging/Codecs.h"

#include <algorithm>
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

bool BeginImage(Image& image, int32_t width, int32_t height, int bytesPerPixel)
{
    if (ImageBytes(width, height, bytesPerPixel) < 0) {
        SetImgLastError(IMG_ERR_MEMORY);
        return false;
    }
    image.pixels.clear();
    image.width = width;
    image.height = height;
    return true;
}

uint8_t* AddRow(Image& image, std::size_t rowBytes) noexcept
{
    const std::size_t whole = static_cast<std::size_t>(image.height) * rowBytes;
    const std::size_t used = image.pixels.size();
    if (rowBytes == 0 || rowBytes > whole - used)
        return nullptr;
    if (used + rowBytes > image.pixels.capacity()) {
        // Doubling keeps the copies few. Once a quarter of the image would be
        // held the whole is taken: what is copied then is at most a quarter,
        // so a valid image never costs much more than itself.
        constexpr std::size_t kFirstRoom = std::size_t{1} << 20;
        std::size_t room = std::max({used + rowBytes, 2 * image.pixels.capacity(), kFirstRoom});
        if (room >= whole / 4)
            room = whole;
        try {
            image.pixels.reserve(room);
        } catch (const std::bad_alloc&) {
            SetImgLastError(IMG_ERR_MEMORY);
            return nullptr;
        }
    }
    image.pixels.resize(used + rowBytes);
    return image.pixels.data() + used;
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
