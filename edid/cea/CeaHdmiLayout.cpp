#include "edid/cea/CeaHdmiLayout.h"

#include <algorithm>

namespace hdmi {

int HdmiVideoOffset(const uint8_t* image)
{
    if (Length(image) < 8)
        return -1;
    switch (image[8] >> 6) {
        case 0:
            return 9;
        case 3:
            return 13;
        default:
            return 11;
    }
}

int VicCount(const uint8_t* image)
{
    const int p = HdmiVideoOffset(image);
    return p < 0 ? 0 : image[p + 1] >> 5;
}

int Len3d(const uint8_t* image)
{
    const int p = HdmiVideoOffset(image);
    return p < 0 ? 0 : image[p + 1] & 0x1F;
}

int HdmiVideoSize(const uint8_t* image)
{
    return HdmiVideoOffset(image) < 0 ? 0 : 2 + VicCount(image) + Len3d(image);
}

int HdmiVicOffset(const uint8_t* image)
{
    const int p = HdmiVideoOffset(image);
    return (p < 0 || VicCount(image) == 0) ? -1 : p + 2;
}

int Hdmi3dAllOffset(const uint8_t* image)
{
    const int p = HdmiVideoOffset(image);
    return p < 0 ? -1 : p + 2 + VicCount(image);
}

int All3dSize(const uint8_t* image)
{
    const int p = HdmiVideoOffset(image);
    if (p < 0)
        return 0;
    static constexpr int kSizes[4] = {0, 2, 4, 4};
    return kSizes[(image[p] >> 5) & 3];
}

int Hdmi3dEntryOffset(const uint8_t* image, int k)
{
    const int p = HdmiVideoOffset(image);
    if (p < 0 || ((image[p] >> 5) & 3) == 3)
        return -1;
    int pos = Hdmi3dAllOffset(image) + All3dSize(image);
    if (k == -1)
        return pos;
    const int length = Length(image);
    while (pos <= length) {
        if (k == 0)
            return pos;
        --k;
        pos += (image[pos] & 0x08) ? 2 : 1;
    }
    return -1;
}

int ResizedLength(const uint8_t* image, int start, int oldSize, int newSize)
{
    const int length = Length(image);
    if (start < 1 || start > length + 1 || oldSize < 0 || newSize < 0)
        return -1;
    const int end = std::min(start + oldSize, length + 1);
    return length + (start + newSize - end);
}

int Resize(uint8_t* image, int start, int oldSize, int newSize)
{
    const int newLength = ResizedLength(image, start, oldSize, newSize);
    if (newLength < 0 || newLength > 31)
        return -1;
    const int length = Length(image);
    const int from = std::min(start + oldSize, length + 1);
    const int to = start + newSize;
    if (to > from) {
        for (int i = length; i >= from; --i)
            image[i + (to - from)] = image[i];
        std::fill(image + from, image + to, uint8_t{0});
    } else if (to < from) {
        for (int i = from; i <= length; ++i)
            image[i - (from - to)] = image[i];
    }
    image[0] = static_cast<uint8_t>((image[0] & 0xE0) | newLength);
    return newLength;
}

}  // namespace hdmi
