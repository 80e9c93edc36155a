#include "device/pci/DeviceRecord.h"

#include <cstring>

#include "device/pci/LittleEndian.h"

namespace trv::dev {

namespace {

template <size_t N>
void PutText(uint8_t* out, const std::array<char, N>& text)
{
    std::memcpy(out, text.data(), N);
}

template <size_t N>
void GetText(const uint8_t* in, std::array<char, N>& text)
{
    std::memcpy(text.data(), in, N);
    text[N - 1] = 0;
}

}  // namespace

void DeviceRecord::Encode(uint8_t* out) const
{
    le::Put32(out, kSize);
    out[4] = deviceType;
    PutText(out + 5, productName);
    PutText(out + 25, serial);
    PutText(out + 45, deviceName);
    le::Put32(out + 305, static_cast<uint32_t>(fpgaVersion));
    le::Put32(out + 309, static_cast<uint32_t>(firmwareVersion));
}

DeviceRecord DeviceRecord::Decode(const uint8_t* in)
{
    DeviceRecord r;
    r.deviceType = in[4];
    GetText(in + 5, r.productName);
    GetText(in + 25, r.serial);
    GetText(in + 45, r.deviceName);
    r.fpgaVersion = static_cast<int32_t>(le::Get32(in + 305));
    r.firmwareVersion = static_cast<int32_t>(le::Get32(in + 309));
    return r;
}

void DeviceRecord::SetText(std::array<char, 20>& field, const std::string& text)
{
    field.fill(0);
    std::memcpy(field.data(), text.data(), text.size() < field.size() - 1 ? text.size() : field.size() - 1);
}

void DeviceCapabilities::Encode(uint8_t* out) const
{
    le::Put32(out, kSize);
    le::Put32(out + 4, maxPixelClock);
    le::Put32(out + 8, memorySize);
}

DeviceCapabilities DeviceCapabilities::Decode(const uint8_t* in)
{
    DeviceCapabilities c;
    c.maxPixelClock = le::Get32(in + 4);
    c.memorySize = le::Get32(in + 8);
    return c;
}

bool ParseVpd(const uint8_t* vpd, VpdInfo* out)
{
    constexpr int kLen = 128;
    auto inside = [](int from, int count) { return from >= 0 && count >= 0 && from + count <= kLen; };

    VpdInfo info;
    if (!inside(0, 3) || vpd[0] != 0x82 || vpd[1] != 0)
        return false;
    int len = vpd[2];
    if (!inside(3, len))
        return false;
    info.productName.assign(reinterpret_cast<const char*>(vpd + 3), len < 19 ? len : 19);
    info.productName = info.productName.c_str();  // stops at an embedded zero

    int p = 3 + len;
    if (!inside(p, 3) || vpd[p] != 0x90 || vpd[p + 1] != 0)
        return false;
    p += 3;

    if (inside(p, 3) && vpd[p] == 'S' && vpd[p + 1] == 'N') {
        int len2 = vpd[p + 2];
        if (!inside(p + 3, len2))
            return false;
        info.serial.assign(reinterpret_cast<const char*>(vpd + p + 3), len2 < 19 ? len2 : 19);
        info.serial = info.serial.c_str();
        p += 3 + len2;
    }

    uint8_t clockFlag = 0;
    uint8_t memoryCode = 0;
    if (inside(p, 2) && vpd[p] == 'V' && vpd[p + 1] == '0') {
        if (!inside(p, 7))
            return false;
        clockFlag = vpd[p + 4];
        memoryCode = vpd[p + 5];
        if (vpd[p + 6] != 0 && vpd[p + 6] != '0')
            return false;
    }
    switch (memoryCode) {
        case '2':
            info.memorySize = 512;
            break;
        case '3':
            info.memorySize = 1024;
            break;
        case '4':
            info.memorySize = 2048;
            break;
        case '5':
            info.memorySize = 4096;
            break;
        case '6':
            info.memorySize = 8192;
            break;
        default:
            info.memorySize = 256;
            break;
    }
    info.maxPixelClock = clockFlag == '1' ? 165000000u : 0u;
    *out = std::move(info);
    return true;
}

}  // namespace trv::dev
