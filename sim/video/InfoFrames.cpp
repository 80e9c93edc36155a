#include "sim/video/InfoFrames.h"

#include <cstring>

#include "sim/video/ModeCodes.h"

namespace sim {
namespace {

std::vector<uint8_t> Frame(uint8_t type, uint8_t version, uint8_t length, const std::vector<uint8_t>& payload,
                           size_t packetLength)
{
    std::vector<uint8_t> frame(packetLength, 0);
    frame[0] = type;
    frame[1] = version;
    frame[2] = length;
    for (size_t i = 0; i < payload.size() && 4 + i < packetLength; ++i)
        frame[4 + i] = payload[i];
    uint8_t sum = 0;
    for (size_t i = 0; i < 4u + length && i < packetLength; ++i)
        sum = static_cast<uint8_t>(sum + frame[i]);
    frame[3] = static_cast<uint8_t>(0x100 - sum);
    return frame;
}

uint8_t SampleRateCode(uint32_t rate)
{
    switch (rate) {
        case 32000:
            return 1;
        case 44100:
            return 2;
        case 48000:
            return 3;
        case 96000:
            return 5;
        default:
            return 7;  // 192 kHz
    }
}

}  // namespace

std::vector<uint8_t> AviInfoFrame(const LinkSource& s)
{
    std::vector<uint8_t> pb(13, 0);
    pb[0] = static_cast<uint8_t>(s.colorFormat << 5 | 0x10);  // Y1Y0, active format present
    const ModeCodes codes = CodesOf(s.mode);
    pb[1] = static_cast<uint8_t>((codes.vic ? 2 : 0) << 6 | codes.aspect << 4 | 0x08);  // BT.709, same aspect
    pb[2] = 0;
    pb[3] = codes.hdmiVic ? 0 : codes.vic;  // extended resolutions go in the vendor frame
    pb[4] = 0;
    return Frame(0x82, 2, 13, pb, 17);
}

std::vector<uint8_t> SpdInfoFrame(const LinkSource&)
{
    std::vector<uint8_t> pb(25, 0);
    std::memcpy(pb.data(), kSpdVendor, std::strlen(kSpdVendor));
    std::memcpy(pb.data() + 8, kSpdProduct, std::strlen(kSpdProduct));
    pb[24] = 0x0A;  // source information: PC general
    return Frame(0x83, 1, 25, pb, 29);
}

std::vector<uint8_t> AudioInfoFrame(const LinkSource& s)
{
    std::vector<uint8_t> pb(10, 0);
    pb[0] = static_cast<uint8_t>(s.audioChannels - 1);
    const uint8_t size = s.audioBits == 16 ? 1 : s.audioBits == 20 ? 2 : 3;
    pb[1] = static_cast<uint8_t>(SampleRateCode(s.audioRate) << 2 | size);
    return Frame(0x84, 1, 10, pb, 14);
}

std::vector<uint8_t> MpegInfoFrame(const LinkSource&)
{
    return Frame(0x85, 1, 10, std::vector<uint8_t>(10, 0), 14);
}

std::vector<uint8_t> VendorInfoFrame(const LinkSource& s)
{
    // IEEE OUI of the HDMI licensing body, least significant byte first.
    std::vector<uint8_t> pb(6, 0);
    pb[0] = 0x03;
    pb[1] = 0x0C;
    pb[2] = 0x00;
    uint8_t length = 4;
    if (s.structure3d >= 0) {
        pb[3] = 2 << 5;
        pb[4] = static_cast<uint8_t>(s.structure3d << 4);
        // 3D extension data (horizontal sub-sampling) follows a side-by-side half structure.
        length = s.structure3d >= 8 ? 6 : 5;
    } else if (CodesOf(s.mode).hdmiVic) {
        pb[3] = 1 << 5;
        pb[4] = CodesOf(s.mode).hdmiVic;
        length = 5;
    }
    return Frame(0x81, 1, length, pb, 32);
}

std::vector<uint8_t> AudioChannelStatus(const LinkSource& s)
{
    uint8_t rate = 0x02;  // 48 kHz
    if (s.audioRate == 44100)
        rate = 0x00;
    else if (s.audioRate == 32000)
        rate = 0x03;
    else if (s.audioRate == 96000)
        rate = 0x0A;
    else if (s.audioRate == 192000)
        rate = 0x0E;
    const uint8_t length = s.audioBits == 16 ? 0x02 : s.audioBits == 20 ? 0x0A : 0x0B;
    return {0x04, 0x00, 0x00, rate, length};  // consumer, PCM, copying permitted
}

}  // namespace sim
