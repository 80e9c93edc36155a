// Link status events, IEC 60958 channel status and the DisplayPort packets.
#include <array>

#include "console/eventlog/EventText.h"
#include "console/eventlog/PacketDecoders.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

using Names4 = std::array<const char*, 4>;
using Names8 = std::array<const char*, 8>;
using Names16 = std::array<const char*, 16>;

constexpr Names16 k3dStructures{"Frame packing",
                                "Field alternative",
                                "Line alternative",
                                "Side-by-Side (Full)",
                                "L + depth",
                                "L + depth + graphics + graphics-depth",
                                "Top-and-Bottom",
                                "Reserved",
                                "Side-by-Side (Half)",
                                "Reserved",
                                "Reserved",
                                "Reserved",
                                "Reserved",
                                "Reserved",
                                "Reserved",
                                "Not in use"};
constexpr Names4 kVideoColours{"RGB", "YCbCr 4:2:2", "YCbCr 4.4.4", "???"};

// IEC 60958-3 consumer channel status names by field value.
constexpr Names4 kAcsStandards{"IEC 60958-3", "IEC 60958-4", "IEC 61937, IEC 62105", "SMPTE 337M"};
constexpr Names16 kAcsSampleFreq{"44.1 kHz",  "Not indicated", "48 kHz",   "32 kHz",   "22.05 kHz", "Reserved",
                                 "24 kHz",    "Reserved",      "88.2 kHz", "Reserved", "96 kHz",    "Reserved",
                                 "176.4 kHz", "Reserved",      "192 kHz",  "Reserved"};
constexpr Names4 kAcsClockAccuracy{"Level II", "Level I", "Level III", "Not mathced"};
constexpr Names16 kAcsWordLength{"Not indicated", "Not indicated", "16 bits",  "20 bits", "18 bits", "22 bits",
                                 "Reserved",      "Reserved",      "19 bits",  "23 bits", "20 bits", "24 bits",
                                 "17 bits",       "21 bits",       "Reserved", "Reserved"};
constexpr Names16 kAcsOriginalFreq{"Not indicated", "192 kHz",  "12 kHz",   "176.4 kHz", "Reserved",    "96 kHz",
                                   "8 kHz",         "88.2 kHz", "16 kHz",   "24 kHz",    "11.0245 kHz", "22.05 kHz",
                                   "32 kHz",        "48 kHz",   "Reserved", "44.1 kHz"};
// Bits 40 and 41 of the block; bit 40 alone (value 1) allows one generation.
constexpr Names4 kAcsCgmsA{"Unrestricted", "One generation", "Not used", "Not permitted"};

std::string CorrectedTime(const LinkEventRecord& r, uint16_t rate, bool humanTime)
{
    // The card reports a change 32 frame intervals after it happened.
    const uint64_t late = 1250000u / rate;
    const uint64_t tolerance = 78125u / rate;
    const std::string corrected = r.timestamp >= late
                                      ? FormatTimestamp(r.timestamp - late, humanTime)
                                      : std::string(1, '-').append(FormatTimestamp(late - r.timestamp, humanTime));
    return "\r\nNOTE:\r\nThis event arrives 32 frame intervals late.\r\nThe corrected timestamp is:\r\n" + corrected +
           " \u00b1 " + FormatTimestamp(tolerance, humanTime) + " \r\n";
}

}  // namespace

std::string DecodeVideoStatus(const LinkEventRecord& r, uint8_t deviceType, bool humanTime)
{
    const uint8_t* d = r.data.data();
    if (!(d[0] & 0x02))
        return "\r\nInvalid, or no video\r\n";
    const uint16_t rate = DataU16(r, 2);
    // A valid status with no frame rate has no time to correct.
    std::string out = rate ? CorrectedTime(r, rate, humanTime) : std::string();
    out += "\r\n-- Contents --\r\n";
    if (deviceType == DEVICE_TYPE_HDMI_DVI)
        out += FormatC("Input mode    = %s\r\nVideo format  = %s\r\n3D Structure  = %s\r\n",
                       (d[1] & 0x40) ? "HDMI Mode" : "DVI Mode", (d[1] & 0x20) ? "3D (Stereo)" : "2D (Normal)",
                       k3dStructures[d[12] & 15]);
    out += FormatC(
        "H-Active      = %d pixels\r\nV-Active      = %d pixels\r\nFrame rate    = %.1f Hz\r\n"
        "Pixel clock   = %.2f MHz\r\nColorspace    = %s\r\nBit-depth     = %d bpc\r\nInterlaced    = %s\r\n%s\r\n",
        DataU16(r, 8), DataU16(r, 10), rate * 0.1, DataU32(r, 4) * 0.001, kVideoColours[d[1] & 3],
        ((d[1] >> 2) & 3) * 2 + 6, (d[1] & 0x80) ? "Yes" : "No", (d[0] & 0x01) ? "Un-muted" : "Muted");
    return out;
}

std::string DecodeAudioChannelStatus(const LinkEventRecord& r)
{
    const uint8_t* d = r.data.data();
    const int standard = d[0] & 3;
    std::string out = FormatC("\r\n-- Contents --\r\nACS Standards   = %d (%s)\r\n", standard, kAcsStandards[standard]);
    switch (standard) {
        case 1:
            return out + "\r\nProfessional use of channel status block\r\nLinear PCM\r\nNot decoded\r\n";
        case 2:
            return out + "\r\nConsumer use of channel status block\r\nCompressed\r\nNot decoded\r\n";
        case 3:
            return out + "\r\nProfessional use of channel status block\r\nCompressed\r\nNot decoded\r\n";
        default:
            break;
    }
    const int fs = d[3] & 15, clock = (d[3] >> 4) & 3, length = d[4] & 15, original = d[4] >> 4, cgms = d[5] & 3;
    // Bit 2 set means copyright is not asserted (copying permitted).
    return out + FormatC(
                     "\r\nConsumer use of channel status block\r\nLinear PCM\r\nCopyright       = %s\r\n"
                     "Additional Info = %d\r\nMode            = %d\r\nCategory code   = %d\r\n"
                     "Source number   = %d\r\nChannel number  = %d\r\nSample freq.    = %s (%d)\r\n"
                     "Clock Accuracy  = %s (%d)\r\nMax word length = %s\r\nWord Length     = %s (%d)\r\n"
                     "Original Freq.  = %s (%d)\r\nCGMS-A          = %s (%d)\r\n",
                     (d[0] & 0x04) ? "No (1)" : "Yes (0)", (d[0] >> 3) & 7, d[0] >> 6, d[1], d[2] & 15, d[2] >> 4,
                     kAcsSampleFreq[fs], fs, kAcsClockAccuracy[clock], clock,
                     (d[4] & 1) ? "24 bits (1)" : "20 bits (0)", kAcsWordLength[length], length,
                     kAcsOriginalFreq[original], original, kAcsCgmsA[cgms], cgms);
}

std::string DecodePayloadBytes(const LinkEventRecord& r)
{
    const size_t length = ValidDataLength(r);
    if (length <= 4)
        return std::string();
    std::string out = "\r\n-- Payload --";
    for (size_t k = 0; k + 4 < length; ++k)
        out += FormatC("\r\nPayload Byte %.2zu  = 0x%.2x", k, r.data[4 + k]);
    return out;
}

std::string DecodeVbId(const LinkEventRecord& r)
{
    const uint8_t v = r.data[0];
    return FormatC("\r\n-- Contents --\r\nInterlaced      = %d\r\nNo Video Stream = %d\r\nAudio Mute      = %d\r\n",
                   (v >> 2) & 1, (v >> 3) & 1, (v >> 4) & 1);
}

std::string DecodeMsa(const LinkEventRecord& r)
{
    static constexpr Names4 kFormats{"RGB", "YCbCr 4:2:2", "YCbCr 4:4:4", "????"};
    static constexpr Names8 kDepths{"6 Bits",  "8 Bits",      "10 Bits",     "12 Bits",
                                    "16 Bits", "Invalid (5)", "Invalid (6)", "Invalid (7)"};
    const uint8_t misc0 = r.data[0], misc1 = r.data[1];
    const uint16_t hsync = DataU16(r, 8), vsync = DataU16(r, 16);
    return FormatC(
        "\r\n-- Contents --\r\nClock Type       = %s\r\nComponent Format = %s\r\nDynamic Range    = %s\r\n"
        "Colorimetry      = %s\r\nBits / Color     = %s\r\n%s\r\nH-Sync polarity  = %s\r\nV-Sync polarity  = %s\r\n"
        "H-Total          = %d\r\nH-Start          = %d\r\nH-Active         = %d\r\nH-Sync width     = %d\r\n"
        "V-Total          = %d\r\nV-Start          = %d\r\nV-Active         = %d\r\nV-Sync width     = %d\r\n",
        (misc0 & 1) ? "Synchronous" : "Asynchronous", kFormats[(misc0 >> 1) & 3], (misc0 & 0x08) ? "CEA" : "VESA",
        (misc0 & 0x10) ? "ITU-R BT709-5" : "ITU-R BT601-5", kDepths[misc0 >> 5],
        (misc1 & 1) ? "Interlaced VTotal is even" : "Interlaced VTotal is odd",
        (hsync & 0x8000) ? "Negative" : "Positive", (vsync & 0x8000) ? "Negative" : "Positive", DataU16(r, 2),
        DataU16(r, 4), DataU16(r, 6), hsync & 0x7FFF, DataU16(r, 10), DataU16(r, 12), DataU16(r, 14), vsync & 0x7FFF);
}

}  // namespace trv::console
