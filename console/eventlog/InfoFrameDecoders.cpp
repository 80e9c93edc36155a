// Packet headers and the contents of the HDMI InfoFrames and packets.
#include <algorithm>
#include <array>

#include "console/eventlog/EventRows.h"
#include "console/eventlog/EventText.h"
#include "console/eventlog/PacketDecoders.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

using Names4 = std::array<const char*, 4>;
using Names8 = std::array<const char*, 8>;
using Names16 = std::array<const char*, 16>;

// Payload byte n (PB0 = D3 is the checksum).
uint8_t PB(const LinkEventRecord& r, int n)
{
    return r.data[static_cast<size_t>(3 + n)];
}

const char* GoodBad(bool bad)
{
    return bad ? "Bad" : "Good";
}

const char* InfoFrameName(uint8_t type)
{
    switch (type) {
        case 0x81:  // the type HDMI gives its vendor-specific InfoFrame
        case 134:
            return "VS";
        case 130:
            return "AVI";
        case 131:
            return "SPD";
        case 132:
            return "AUDIO";
        case 133:
            return "MPEG";
        default:
            return "????";
    }
}

// AVI InfoFrame names by field value.
constexpr Names4 kAviColorSpace{"RGB", "YCbCr 4:2:2", "YCbCr 4:4:4", "Reserved"};
constexpr std::array<const char*, 2> kAviFormatInfo{"Not present", "Present"};
constexpr Names4 kAviBarData{"Not present", "Vertical", "Horizontal", "Vert. + Horiz."};
constexpr Names4 kAviScanInfo{"No Data", "Overscan", "Unerscan", "Reserved"};
constexpr Names4 kAviColorimetry{"No Data", "SMPTE 170M", "ITU-R 709 [7]", "Extended"};
constexpr Names4 kAviCodedAspect{"No Data", "4:3", "16:9", "Reserved"};
constexpr std::array<const char*, 2> kAviItContent{"No Data", "IT Content"};
constexpr Names8 kAviExtColorimetry{"xvYCC601", "xvYCC709", "sYCC601",  "AdobeYCC601",
                                    "AdobeRGB", "Reserved", "Reserved", "Reserved"};
constexpr Names4 kAviRgbQuant{"Default (depends on video format)", "Limited range", "Full range", "Reserved"};
constexpr Names4 kAviScaling{"No Known non-uniform scaling", "scaled horizontally", "scaled vertically",
                             "scaled horizontally and vertically"};
constexpr Names4 kAviYccQuant{"Limited range", "Full range", "Reserved", "Rserved"};
constexpr Names4 kAviItcType{"Graphics", "Photo", "Cinema", "Game"};

constexpr Names16 kAfdAtsc43{"No AFD specified",
                             "Reserved",
                             "Undocumented",
                             "Undocumented",
                             "> 16:9, letterbox",
                             "Reserved",
                             "Reserved",
                             "Reserved",
                             "4:3 Full frame",
                             "4:3 Full frame",
                             "16:9 letterbox",
                             "14:9 letterbox",
                             "Reserved",
                             "4:3 Full frame, alt 14:9 center",
                             "16:9 Letterbox, alt 14:9 center",
                             "16:9 Letterbox, alt 4:3 center"};
constexpr Names16 kAfdAtsc169{"No AFD specified",
                              "Reserved",
                              "Undocumented",
                              "Undocumented",
                              "> 16:9, letterbox",
                              "Reserved",
                              "Reserved",
                              "Reserved",
                              "16:9 Full frame",
                              "4:3 Pillarbox",
                              "16:9 Full frame",
                              "14:9 Pillarbox",
                              "Reserved",
                              "4:3 pillarbox, alt 14:9 center",
                              "16:9 full frame, alt 14:9 center",
                              "16:9 full frame, alt 4:3 center"};
constexpr Names16 kAfdDvb{"Reserved",
                          "Reserved",
                          "Box 16:9 (top)",
                          "Box 14:9 (top)",
                          "Box > 16:9 (center)",
                          "Reserved",
                          "Reserved",
                          "Reserved",
                          "As the coded frame",
                          "4:3 (center)",
                          "16:9 (center)",
                          "14:9 (center)",
                          "Reserved",
                          "4:3 (w/ shoot&protect 14:9 center)",
                          "16:9 (w/ shoot&protect 14:9 center)",
                          "16:9 (w/ shoot&protect 4:3 center)"};

std::string PixelRepetition(int value)
{
    if (value == 0)
        return "No repeats";
    if (value <= 9)
        return FormatC("Pixel sent %d times", value + 1);
    return "Reserved";
}

// Audio InfoFrame names by field value.
constexpr Names16 kAudioCoding{
    "ref. Stream HDR", "PCM", "AC3",    "MPEG-1", "MP3", "MPEG-2", "AAC LC",  "DTS",
    "ATRAC",           "DSD", "E-AC-3", "DTS-HD", "MLP", "DST",    "WMA-Pro", "ref. CXT field"};
constexpr Names8 kAudioChannels{"ref. Stream HDR", "2 Channels", "3 Channels", "4 Channels",
                                "5 Channels",      "6 Channels", "7 Channels", "8 Channels"};
constexpr Names8 kAudioSampleFreq{"ref. Stream HDR", "32 kHz", "44.1 kHz",  "48 kHz",
                                  "88.2 kHz",        "96 kHz", "176.4 kHz", "192 kHz"};
constexpr Names4 kAudioSampleSize{"ref. Stream HDR", "16 bits", "20 bits", "24 bits"};
constexpr Names4 kAudioLfeLevel{"Unknown", "0 dB", "+10 dB", "Reserved"};

// Coding extension types as CEA-861-E numbers them; 0 defers to the coding type.
const char* CodingExtension(int value)
{
    static constexpr Names4 kNames{"ref. CT field", "HE-AAC", "HE-AACv2", "MPEG Surround"};
    return value < 4 ? kNames[static_cast<size_t>(value)] : "Reserved";
}

// Speaker placement of each channel allocation code 0x00-0x31, channels 1 to 8
// (CEA-861-E, Audio InfoFrame data byte 4); xx is a channel without a speaker.
enum Speaker : uint8_t { xx, FL, FR, LFE, FC, RL, RR, RC, RLC, RRC, FLC, FRC, FCH, TC, FLH, FRH, FLW, FRW };
constexpr std::array<const char*, 18> kSpeakerNames{"",
                                                    "Front Left",
                                                    "Front Right",
                                                    "Low Frequency Effect",
                                                    "Front Center",
                                                    "Rear Left",
                                                    "Rear Right",
                                                    "Rear Center",
                                                    "Rear Left Center",
                                                    "Rear Right Center",
                                                    "Front Left Center",
                                                    "Front Right Center",
                                                    "Front Center Hight",
                                                    "Top Center",
                                                    "Front Left Hight",
                                                    "Front Right Hight",
                                                    "Front Left Wide",
                                                    "Front Right Wide"};
using Placement = std::array<Speaker, 8>;  // channel 1 first
constexpr std::array<Placement, 0x32> kSpeakerPlacement{{
    {FL, FR, xx, xx, xx, xx, xx, xx},   {FL, FR, LFE, xx, xx, xx, xx, xx},    // 0x00
    {FL, FR, xx, FC, xx, xx, xx, xx},   {FL, FR, LFE, FC, xx, xx, xx, xx},    // 0x02
    {FL, FR, xx, xx, RC, xx, xx, xx},   {FL, FR, LFE, xx, RC, xx, xx, xx},    // 0x04
    {FL, FR, xx, FC, RC, xx, xx, xx},   {FL, FR, LFE, FC, RC, xx, xx, xx},    // 0x06
    {FL, FR, xx, xx, RL, RR, xx, xx},   {FL, FR, LFE, xx, RL, RR, xx, xx},    // 0x08
    {FL, FR, xx, FC, RL, RR, xx, xx},   {FL, FR, LFE, FC, RL, RR, xx, xx},    // 0x0A
    {FL, FR, xx, xx, RL, RR, RC, xx},   {FL, FR, LFE, xx, RL, RR, RC, xx},    // 0x0C
    {FL, FR, xx, FC, RL, RR, RC, xx},   {FL, FR, LFE, FC, RL, RR, RC, xx},    // 0x0E
    {FL, FR, xx, xx, RL, RR, RLC, RRC}, {FL, FR, LFE, xx, RL, RR, RLC, RRC},  // 0x10
    {FL, FR, xx, FC, RL, RR, RLC, RRC}, {FL, FR, LFE, FC, RL, RR, RLC, RRC},  // 0x12
    {FL, FR, xx, xx, xx, xx, FLC, FRC}, {FL, FR, LFE, xx, xx, xx, FLC, FRC},  // 0x14
    {FL, FR, xx, FC, xx, xx, FLC, FRC}, {FL, FR, LFE, FC, xx, xx, FLC, FRC},  // 0x16
    {FL, FR, xx, xx, RC, xx, FLC, FRC}, {FL, FR, LFE, xx, RC, xx, FLC, FRC},  // 0x18
    {FL, FR, xx, FC, RC, xx, FLC, FRC}, {FL, FR, LFE, FC, RC, xx, FLC, FRC},  // 0x1A
    {FL, FR, xx, xx, RL, RR, FLC, FRC}, {FL, FR, LFE, xx, RL, RR, FLC, FRC},  // 0x1C
    {FL, FR, xx, FC, RL, RR, FLC, FRC}, {FL, FR, LFE, FC, RL, RR, FLC, FRC},  // 0x1E
    {FL, FR, xx, FC, RL, RR, FCH, xx},  {FL, FR, LFE, FC, RL, RR, FCH, xx},   // 0x20
    {FL, FR, xx, FC, RL, RR, xx, TC},   {FL, FR, LFE, FC, RL, RR, xx, TC},    // 0x22
    {FL, FR, xx, xx, RL, RR, FLH, FRH}, {FL, FR, LFE, xx, RL, RR, FLH, FRH},  // 0x24
    {FL, FR, xx, xx, RL, RR, FLW, FRW}, {FL, FR, LFE, xx, RL, RR, FLW, FRW},  // 0x26
    {FL, FR, xx, FC, RL, RR, RC, TC},   {FL, FR, LFE, FC, RL, RR, RC, TC},    // 0x28
    {FL, FR, xx, FC, RL, RR, RC, FCH},  {FL, FR, LFE, FC, RL, RR, RC, FCH},   // 0x2A
    {FL, FR, xx, FC, RL, RR, FCH, TC},  {FL, FR, LFE, FC, RL, RR, FCH, TC},   // 0x2C
    {FL, FR, xx, FC, RL, RR, FLH, FRH}, {FL, FR, LFE, FC, RL, RR, FLH, FRH},  // 0x2E
    {FL, FR, xx, FC, RL, RR, FLW, FRW}, {FL, FR, LFE, FC, RL, RR, FLW, FRW},  // 0x30
}};

std::string SpeakerList(uint8_t allocation)
{
    if (allocation >= kSpeakerPlacement.size())
        return "Reserved\r\n";
    std::string out;
    const Placement& placement = kSpeakerPlacement[allocation];
    for (int channel = 8; channel >= 1; --channel) {
        const Speaker s = placement[static_cast<size_t>(channel - 1)];
        if (s != xx)
            out += FormatC(" (%d)%s\r\n", channel, kSpeakerNames[s]);
    }
    return out;
}

const char* SourceInformation(uint8_t value)
{
    static constexpr std::array<const char*, 14> kNames{
        "Unknown", "Digital STB", "DVD player", "D-VHS",      "HDD Videorecorder", "DVC",
        "DSC",     "Video CD",    "Game",       "PC general", "Blu-Ray Disc (BD)", "Super Audio CD",
        "HD DVD",  "PMP"};
    return value < kNames.size() ? kNames[value] : "Reserved";
}

// Text field of an InfoFrame: up to its first NUL, at most `size` bytes.
std::string PacketText(const uint8_t* bytes, size_t size)
{
    const uint8_t* end = std::find(bytes, bytes + size, 0);
    return Latin1ToUtf8(bytes, static_cast<size_t>(end - bytes));
}

bool AnySet(const LinkEventRecord& r, size_t first, size_t last)
{
    for (size_t i = first; i <= last; ++i)
        if (r.data[i])
            return true;
    return false;
}

}  // namespace

std::string DecodePacketHeader(const LinkEventRecord& r, uint8_t deviceType, bool withChecksum)
{
    if (deviceType == DEVICE_TYPE_HDMI_DVI)
        return DecodeInfoFrameHeader(r, withChecksum);
    if (deviceType == DEVICE_TYPE_DP)
        return DecodeDpHeader(r);
    return "Header decoding not supported\r\n";
}

std::string DecodeInfoFrameHeader(const LinkEventRecord& r, bool withChecksum)
{
    const uint8_t* d = r.data.data();
    const int length = d[2] & 0x1F;
    const char* reserved = GoodBad(d[2] >= 32);
    if (!withChecksum)
        return FormatC(
            "-- Header --\r\nType          = 0x%.2x (%s)\r\nVersion       = %d\r\nLength        = %d\r\n"
            "Reserved bits = %s\r\n",
            d[0], InfoFrameName(d[0]), d[1], length, reserved);
    uint8_t sum = 0;
    for (int i = 0; i < length + 4; ++i)
        sum = static_cast<uint8_t>(sum + d[i]);
    return FormatC(
        "-- Header --\r\nType          = 0x%.2x (%s)\r\nVersion       = %d\r\nLength        = %d\r\n"
        "Checksum      = %s (0x%.2x)\r\nReserved bits = %s\r\n",
        d[0], InfoFrameName(d[0]), d[1], length, GoodBad(sum != 0), d[3], reserved);
}

std::string DecodeDpHeader(const LinkEventRecord& r)
{
    const uint8_t* d = r.data.data();
    return FormatC(
        "-- Header --\r\nByte 0 (HB0)  = 0x%.2x\r\nByte 1 (HB1)  = 0x%.2x\r\nByte 2 (HB2)  = 0x%.2x\r\n"
        "Byte 3 (HB3)  = 0x%.2x\r\n",
        d[0], d[1], d[2], d[3]);
}

std::string DecodeAviInfoFrame(const LinkEventRecord& r)
{
    const uint8_t pb1 = PB(r, 1), pb2 = PB(r, 2), pb3 = PB(r, 3), pb4 = PB(r, 4), pb5 = PB(r, 5);
    const int y = (pb1 >> 5) & 3, a = (pb1 >> 4) & 1, b = (pb1 >> 2) & 3, s = pb1 & 3;
    const int c = pb2 >> 6, m = (pb2 >> 4) & 3, afd = pb2 & 15;
    const int itc = pb3 >> 7, ec = (pb3 >> 4) & 7, q = (pb3 >> 2) & 3, sc = pb3 & 3;
    const int yq = pb5 >> 6, cn = (pb5 >> 4) & 3, pr = pb5 & 15;
    const Names16& atsc = m == 2 ? kAfdAtsc169 : kAfdAtsc43;
    return FormatC(
        "\r\n-- Contents --\r\nReserved bits = %s\r\nColor Space   = %d (%s)\r\nFormat Info   = %d (%s)\r\n"
        "Bar Data      = %d (%s)\r\nScan Info     = %d (%s)\r\nColorimetry   = %d (%s)\r\n"
        "Coded frame AR= %d (%s)\r\nAFD Aspect    = %d \r\n  (ATSC: %s)\r\n  (DVB: %s)\r\n"
        "ITC Content   = %d (%s)\r\nE-Colorimetry = %d (%s)\r\nRGB Quant.    = %d (%s)\r\n"
        "Non-U Scaling = %d (%s)\r\nVIC           = %d\r\nYCC Quant.    = %d (%s)\r\nITC Type      = %d (%s)\r\n"
        "Pixel repets  = %d (%s)\r\nETB           = %d\r\nSBB           = %d\r\nELB           = %d\r\n"
        "SRB           = %d\r\n",
        GoodBad((pb1 & 0x80) || (pb4 & 0x80)), y, kAviColorSpace[y], a, kAviFormatInfo[a], b, kAviBarData[b], s,
        kAviScanInfo[s], c, kAviColorimetry[c], m, kAviCodedAspect[m], afd, atsc[afd], kAfdDvb[afd], itc,
        kAviItContent[itc], ec, kAviExtColorimetry[ec], q, kAviRgbQuant[q], sc, kAviScaling[sc], pb4 & 0x7F, yq,
        kAviYccQuant[yq], cn, kAviItcType[cn], pr, PixelRepetition(pr).c_str(), DataU16(r, 9), DataU16(r, 11),
        DataU16(r, 13), DataU16(r, 15));
}

std::string DecodeSpdInfoFrame(const LinkEventRecord& r)
{
    const uint8_t source = PB(r, 25);
    return FormatC("\r\n-- Contents --\r\nVendor Name   = '%s'\r\nProdudct desc.= '%s'\r\nSource Info   = %d (%s)\r\n",
                   PacketText(&r.data[4], 8).c_str(), PacketText(&r.data[12], 16).c_str(), source,
                   SourceInformation(source));
}

std::string DecodeAudioInfoFrame(const LinkEventRecord& r)
{
    const uint8_t pb1 = PB(r, 1), pb2 = PB(r, 2), pb3 = PB(r, 3), pb4 = PB(r, 4), pb5 = PB(r, 5);
    const bool bad = (pb1 & 0x08) || (pb2 & 0xE0) || (pb3 & 0xE0) || (pb5 & 0x04) || AnySet(r, 9, 13);
    const int ct = pb1 >> 4, cc = pb1 & 7, sf = (pb2 >> 2) & 7, ss = pb2 & 3, cxt = pb3 & 0x1F;
    const int lsv = (pb5 >> 3) & 15, dmInh = pb5 >> 7, lfe = pb5 & 3;
    return FormatC(
        "\r\n-- Contents --\r\nReserved bits   = %s\r\nAudio Coding    = %d (%s)\r\nAudio channels  = %d (%s)\r\n"
        "Sample freq.    = %d (%s)\r\nSample size     = %d (%s)\r\nCXT Audio coding= %d (%s)\r\n"
        "Speakers        = %d\r\n%sLevel-Shift     = %d (%ddB)\r\nStereo Output   = %d (%s)\r\n"
        "LFE Level       = %d (%s)\r\n",
        GoodBad(bad), ct, kAudioCoding[ct], cc, kAudioChannels[cc], sf, kAudioSampleFreq[sf], ss, kAudioSampleSize[ss],
        cxt, CodingExtension(cxt), pb4, SpeakerList(pb4).c_str(), lsv, lsv, dmInh, dmInh ? "Prohibited" : "Permitted",
        lfe, kAudioLfeLevel[lfe]);
}

std::string DecodeMpegInfoFrame(const LinkEventRecord& r)
{
    static constexpr Names4 kFrames{"Unknown (No Data)", "I Picture", "B Picture", "P Picture"};
    const uint8_t pb5 = PB(r, 5);
    const bool bad = (pb5 & 0xEC) || AnySet(r, 9, 13);
    const int repeat = (pb5 >> 4) & 1, frame = pb5 & 3;
    return FormatC(
        "\r\n-- Contents --\r\nReserved bits   = %s\r\nMPEG BitRate    = %u kbps\r\nField Repeat    = %d (%s)\r\n"
        "MPEG Frame      = %d (%s)\r\n",
        GoodBad(bad), DataU32(r, 4) / 1000, repeat, repeat ? "Repeated Field" : "New field (picture)", frame,
        kFrames[frame]);
}

std::string DecodeAcpPacket(const LinkEventRecord& r)
{
    const uint8_t d4 = r.data[4];
    return FormatC(
        "\r\n-- Contents --\r\nReserved bits   = %s\r\nDVD Audio Gen.  = %d\r\nCopy Permission = %d\r\n"
        "Copy Number     = %d\r\nQuality         = %d\r\nTransaction     = %d\r\n",
        GoodBad(AnySet(r, 5, 30)), r.data[3], d4 >> 6, (d4 >> 3) & 7, (d4 >> 1) & 3, d4 & 1);
}

std::string DecodeVendorInfoFrame(const LinkEventRecord& r)
{
    static constexpr Names8 kFormats{"None",     "Extended res", "3D Format", "Reserved",
                                     "Reserved", "Reserved",     "Reserved",  "Reserved"};
    const int format = PB(r, 4) >> 5;
    std::string out = FormatC("\r\n-- Contents --\r\nIEEE Identifier = 0x%.2x%.2x%.2x\r\nHDMI Video Format = %s\r\n",
                              PB(r, 3), PB(r, 2), PB(r, 1), kFormats[format]);
    if (format == 1) {
        out += FormatC("HDMI VIC          = %d\r\n", PB(r, 5));
    } else if (format == 2) {
        const int structure = PB(r, 5) >> 4;
        const char* name = structure == 0   ? "Frame Packing"
                           : structure == 6 ? "Top and Bottom"
                           : structure == 8 ? "Side-by-Side (Half)"
                                            : "Reserved";
        out += FormatC("3D Structure      = %s\r\n3D Ext-data       = %d\r\n", name, PB(r, 6) >> 4);
    }
    const size_t count = VendorPayloadLength(r);
    for (size_t k = 0; k < count; ++k)
        out += FormatC("\r\nPayload Byte %.2zu  = 0x%.2x", k, PB(r, 4 + static_cast<int>(k)));
    return out + "\r\n";
}

}  // namespace trv::console
