// Decoders against packets built by hand to the layouts of the standards. Each
// vector names the table it follows; channel-status and audio InfoFrame bits
// come from ALSA's definitions, not from our own tables.
#include <gtest/gtest.h>

#include <alsa/asoundef.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "MemoryEventEngine.h"
#include "console/eventlog/PacketDecoders.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

constexpr uint8_t kHdmi = DEVICE_TYPE_HDMI_DVI;
constexpr uint8_t kDp = DEVICE_TYPE_DP;
constexpr uint8_t kLvds = DEVICE_TYPE_LVDS;

// An InfoFrame event: header, checksum (computed so the frame sums to 0 when
// `checksum` is not given) and payload.
LinkEventRecord InfoFrame(uint8_t code, uint8_t type, uint8_t version, uint8_t length, std::vector<uint8_t> payload,
                          int checksum = -1)
{
    std::vector<uint8_t> d{type, version, length, 0};
    d.insert(d.end(), payload.begin(), payload.end());
    const int sum = std::accumulate(d.begin(), d.begin() + std::min<size_t>(d.size(), (length & 0x1F) + 4u), 0);
    d[3] = checksum >= 0 ? static_cast<uint8_t>(checksum) : static_cast<uint8_t>(0x100 - (sum & 0xFF));
    return MakeRecord(code, d);
}

// CTA-861-E Table 8 (AVI InfoFrame, version 2): YCbCr 4:4:4, active format
// present, both bars, underscan; BT.709, 16:9, AFD 8; IT content, xvYCC709,
// full-range RGB, both scaled; VIC 16; full-range YCC, game, pixel twice;
// bars at lines 258 and 1080, pixels 0 and 1920.
const std::vector<uint8_t> kAviPayload{0x5E, 0xA8, 0x9B, 0x10, 0x71, 0x02, 0x01, 0x38, 0x04, 0x00, 0x00, 0x80, 0x07};

const char kAviContents[] =
    "\r\n-- Contents --\r\n"
    "Reserved bits = Good\r\n"
    "Color Space   = 2 (YCbCr 4:4:4)\r\n"
    "Format Info   = 1 (Present)\r\n"
    "Bar Data      = 3 (Vert. + Horiz.)\r\n"
    "Scan Info     = 2 (Unerscan)\r\n"
    "Colorimetry   = 2 (ITU-R 709 [7])\r\n"
    "Coded frame AR= 2 (16:9)\r\n"
    "AFD Aspect    = 8 \r\n"
    "  (ATSC: 16:9 Full frame)\r\n"
    "  (DVB: As the coded frame)\r\n"
    "ITC Content   = 1 (IT Content)\r\n"
    "E-Colorimetry = 1 (xvYCC709)\r\n"
    "RGB Quant.    = 2 (Full range)\r\n"
    "Non-U Scaling = 3 (scaled horizontally and vertically)\r\n"
    "VIC           = 16\r\n"
    "YCC Quant.    = 1 (Full range)\r\n"
    "ITC Type      = 3 (Game)\r\n"
    "Pixel repets  = 1 (Pixel sent 2 times)\r\n"
    "ETB           = 258\r\n"
    "SBB           = 1080\r\n"
    "ELB           = 0\r\n"
    "SRB           = 1920\r\n";

TEST(PacketDecoders, AviInfoFrameDetailsOnEachCard)
{
    const LinkEventRecord avi = InfoFrame(EVENT_AVI_INFOFRAME, 0x82, 2, 13, kAviPayload);
    ASSERT_EQ(avi.data[3], 0x87);  // the checksum worked out by hand

    const std::string hdmiHeader =
        "-- Header --\r\n"
        "Type          = 0x82 (AVI)\r\n"
        "Version       = 2\r\n"
        "Length        = 13\r\n"
        "Checksum      = Good (0x87)\r\n"
        "Reserved bits = Good\r\n";
    const std::string dpHeader =
        "-- Header --\r\n"
        "Byte 0 (HB0)  = 0x82\r\n"
        "Byte 1 (HB1)  = 0x02\r\n"
        "Byte 2 (HB2)  = 0x0d\r\n"
        "Byte 3 (HB3)  = 0x87\r\n";
    const struct {
        uint8_t deviceType;
        std::string header;
    } cards[] = {{kHdmi, hdmiHeader},
                 {kDp, dpHeader},
                 {kLvds, "Header decoding not supported\r\n"},
                 {0, "Header decoding not supported\r\n"}};
    for (const auto& card : cards) {
        SCOPED_TRACE(card.deviceType);
        EXPECT_EQ(EventDetailsText(0, avi, card.deviceType, false),
                  "Line #1 - 0.00ms\r\n\r\nAVI (Auxiliary Video InfoFrame)\r\n\r\n" + card.header + "\r\n" +
                      kAviContents + "\r\n-- End of details --\r\n");
    }
}

TEST(PacketDecoders, InfoFrameHeaderChecksumLengthAndReservedBits)
{
    LinkEventRecord avi = InfoFrame(EVENT_AVI_INFOFRAME, 0x82, 2, 13, kAviPayload);
    EXPECT_NE(DecodeInfoFrameHeader(avi, true).find("Checksum      = Good (0x87)"), std::string::npos);
    avi.data[10] ^= 1;  // any payload byte
    EXPECT_NE(DecodeInfoFrameHeader(avi, true).find("Checksum      = Bad (0x87)"), std::string::npos);

    // Length 0x2D: reserved bit 5 set, the length stays 13.
    const LinkEventRecord reserved = InfoFrame(EVENT_AVI_INFOFRAME, 0x82, 2, 0x2D, kAviPayload);
    EXPECT_EQ(DecodeInfoFrameHeader(reserved, false),
              "-- Header --\r\nType          = 0x82 (AVI)\r\nVersion       = 2\r\nLength        = 13\r\n"
              "Reserved bits = Bad\r\n");

    // Type names, the HDMI vendor-specific type 0x81 included; the checksum
    // never decides a DisplayPort header.
    const struct {
        uint8_t type;
        const char* name;
    } types[] = {{0x81, "VS"},   {0x82, "AVI"}, {0x83, "SPD"},  {0x84, "AUDIO"},
                 {0x85, "MPEG"}, {0x86, "VS"},  {0x04, "????"}, {0x87, "????"}};
    for (const auto& t : types) {
        const LinkEventRecord r = InfoFrame(EVENT_VENDOR_INFOFRAME, t.type, 1, 0, {});
        EXPECT_NE(DecodeInfoFrameHeader(r, true).find(std::string("(") + t.name + ")\r\n"), std::string::npos)
            << t.name;
    }
    EXPECT_EQ(DecodePacketHeader(avi, kDp, true), DecodePacketHeader(avi, kDp, false));
}

TEST(PacketDecoders, AviAfdNamesFollowTheCodedFrame)
{
    // PB2: coded frame AR in bits 5-4, AFD 9 in bits 3-0.
    const struct {
        uint8_t pb2;
        const char* atsc;
    } cases[] = {{0x29, "4:3 Pillarbox"}, {0x19, "4:3 Full frame"}, {0x09, "4:3 Full frame"}, {0x39, "4:3 Full frame"}};
    for (const auto& c : cases) {
        const LinkEventRecord r = InfoFrame(EVENT_AVI_INFOFRAME, 0x82, 2, 13, {0, c.pb2});
        const std::string text = DecodeAviInfoFrame(r);
        EXPECT_NE(text.find(std::string("AFD Aspect    = 9 \r\n  (ATSC: ") + c.atsc + ")\r\n  (DVB: 4:3 (center))"),
                  std::string::npos)
            << text;
    }
    // Reserved bit 7 of PB1 or PB4, pixel repetitions beyond 10.
    const std::string bad = DecodeAviInfoFrame(InfoFrame(EVENT_AVI_INFOFRAME, 0x82, 2, 13, {0, 0, 0, 0x80, 0x0A}));
    EXPECT_NE(bad.find("Reserved bits = Bad"), std::string::npos);
    EXPECT_NE(bad.find("VIC           = 0\r\n"), std::string::npos);
    EXPECT_NE(bad.find("Pixel repets  = 10 (Reserved)"), std::string::npos);
    EXPECT_NE(DecodeAviInfoFrame(InfoFrame(EVENT_AVI_INFOFRAME, 0x82, 2, 13, {0, 0, 0, 0, 0x09}))
                  .find("Pixel repets  = 9 (Pixel sent 10 times)"),
              std::string::npos);
}

TEST(PacketDecoders, SpdInfoFrameNamesAndSource)
{
    // CTA-861-E Table 17: vendor name 8 bytes, product 16 bytes, source info.
    std::vector<uint8_t> payload(25, 0);
    const std::string vendor = "ACMEcorp";  // all 8 characters, no NUL
    const std::string product = "Bench player";
    std::copy(vendor.begin(), vendor.end(), payload.begin());
    std::copy(product.begin(), product.end(), payload.begin() + 8);
    payload[24] = 0x09;
    const LinkEventRecord spd = InfoFrame(EVENT_SPD_INFOFRAME, 0x83, 1, 25, payload);
    EXPECT_EQ(DecodeSpdInfoFrame(spd),
              "\r\n-- Contents --\r\nVendor Name   = 'ACMEcorp'\r\nProdudct desc.= 'Bench player'\r\n"
              "Source Info   = 9 (PC general)\r\n");

    // Bytes above 0x7F are Latin-1; a full 16-byte product has no NUL either.
    payload.assign(25, 'x');
    payload[0] = 'C', payload[1] = 0xE9, payload[2] = 0;
    payload[24] = 14;
    const std::string text = DecodeSpdInfoFrame(InfoFrame(EVENT_SPD_INFOFRAME, 0x83, 1, 25, payload));
    EXPECT_NE(text.find("Vendor Name   = 'C\u00e9'"), std::string::npos) << text;
    EXPECT_NE(text.find("Produdct desc.= 'xxxxxxxxxxxxxxxx'"), std::string::npos) << text;
    EXPECT_NE(text.find("Source Info   = 14 (Reserved)"), std::string::npos) << text;
}

TEST(PacketDecoders, AudioInfoFrameFieldsAndSpeakers)
{
    // CTA-861-E Tables 24-28 (Audio InfoFrame): L-PCM, 6 channels, 48 kHz,
    // 16 bits, CA 0x0B, downmix prohibited, level shift 5 dB, LFE +10 dB.
    const uint8_t pb1 = CEA861_AUDIO_INFOFRAME_DB1CT_IEC60958 | 5;
    const uint8_t pb2 = CEA861_AUDIO_INFOFRAME_DB2SF_48000 | CEA861_AUDIO_INFOFRAME_DB2SS_16BIT;
    const uint8_t pb5 = CEA861_AUDIO_INFOFRAME_DB5_DM_INH_PROHIBITED | 5 << 3 | 2;
    const LinkEventRecord audio = InfoFrame(EVENT_AUDIO_INFOFRAME, 0x84, 1, 10, {pb1, pb2, 0, 0x0B, pb5});
    EXPECT_EQ(DecodeAudioInfoFrame(audio),
              "\r\n-- Contents --\r\n"
              "Reserved bits   = Good\r\n"
              "Audio Coding    = 1 (PCM)\r\n"
              "Audio channels  = 5 (6 Channels)\r\n"
              "Sample freq.    = 3 (48 kHz)\r\n"
              "Sample size     = 1 (16 bits)\r\n"
              "CXT Audio coding= 0 (ref. CT field)\r\n"
              "Speakers        = 11\r\n"
              " (6)Rear Right\r\n (5)Rear Left\r\n (4)Front Center\r\n (3)Low Frequency Effect\r\n"
              " (2)Front Right\r\n (1)Front Left\r\n"
              "Level-Shift     = 5 (5dB)\r\n"
              "Stereo Output   = 1 (Prohibited)\r\n"
              "LFE Level       = 2 (+10 dB)\r\n");

    // CEA-861-E Table 31 speaker placements.
    const struct {
        uint8_t ca;
        const char* speakers;
    } placements[] = {
        {0x00, " (2)Front Right\r\n (1)Front Left\r\n"},
        {0x13,
         " (8)Rear Right Center\r\n (7)Rear Left Center\r\n (6)Rear Right\r\n (5)Rear Left\r\n (4)Front Center\r\n"
         " (3)Low Frequency Effect\r\n (2)Front Right\r\n (1)Front Left\r\n"},
        {0x18,
         " (8)Front Right Center\r\n (7)Front Left Center\r\n (5)Rear Center\r\n (2)Front Right\r\n (1)Front Left\r\n"},
        {0x20,
         " (7)Front Center Hight\r\n (6)Rear Right\r\n (5)Rear Left\r\n (4)Front Center\r\n (2)Front Right\r\n"
         " (1)Front Left\r\n"},
        {0x23,
         " (8)Top Center\r\n (6)Rear Right\r\n (5)Rear Left\r\n (4)Front Center\r\n (3)Low Frequency Effect\r\n"
         " (2)Front Right\r\n (1)Front Left\r\n"},
        {0x2A,
         " (8)Front Center Hight\r\n (7)Rear Center\r\n (6)Rear Right\r\n (5)Rear Left\r\n (4)Front Center\r\n"
         " (2)Front Right\r\n (1)Front Left\r\n"},
        {0x31,
         " (8)Front Right Wide\r\n (7)Front Left Wide\r\n (6)Rear Right\r\n (5)Rear Left\r\n (4)Front Center\r\n"
         " (3)Low Frequency Effect\r\n (2)Front Right\r\n (1)Front Left\r\n"},
        {0x32, "Reserved\r\n"},
        {0xFF, "Reserved\r\n"},
    };
    for (const auto& p : placements) {
        const std::string text = DecodeAudioInfoFrame(InfoFrame(EVENT_AUDIO_INFOFRAME, 0x84, 1, 10, {0, 0, 0, p.ca}));
        const std::string expected = "Speakers        = " + std::to_string(p.ca) + "\r\n" + p.speakers + "Level-Shift";
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
}

TEST(PacketDecoders, AudioInfoFrameExtensionAndReservedBits)
{
    // Coding extension types as CEA-861-E numbers them.
    const char* const cxt[] = {"ref. CT field", "HE-AAC", "HE-AACv2", "MPEG Surround", "Reserved", "Reserved"};
    for (uint8_t v = 0; v < 6; ++v) {
        const std::string text = DecodeAudioInfoFrame(InfoFrame(EVENT_AUDIO_INFOFRAME, 0x84, 1, 10, {0xF0, 0, v}));
        EXPECT_NE(text.find("Audio Coding    = 15 (ref. CXT field)"), std::string::npos);
        EXPECT_NE(text.find("CXT Audio coding= " + std::to_string(v) + " (" + cxt[v] + ")"), std::string::npos);
    }
    // Each reserved place alone makes the verdict Bad: PB1 bit 3, PB2 bits
    // 7-5, PB3 bits 7-5, PB5 bit 2, PB6-PB10.
    const std::vector<std::vector<uint8_t>> bad{
        {0x08}, {0, 0x20}, {0, 0, 0x80}, {0, 0, 0, 0, 0x04}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}};
    for (const auto& payload : bad)
        EXPECT_NE(
            DecodeAudioInfoFrame(InfoFrame(EVENT_AUDIO_INFOFRAME, 0x84, 1, 10, payload)).find("Reserved bits   = Bad"),
            std::string::npos);
}

TEST(PacketDecoders, MpegInfoFrame)
{
    // CTA-861-E Table 32 (MPEG Source InfoFrame): 8 Mbit/s, repeated field, I picture.
    const LinkEventRecord mpeg = InfoFrame(EVENT_MPEG_INFOFRAME, 0x85, 1, 10, {0x00, 0x12, 0x7A, 0x00, 0x11});
    EXPECT_EQ(DecodeMpegInfoFrame(mpeg),
              "\r\n-- Contents --\r\nReserved bits   = Good\r\nMPEG BitRate    = 8000 kbps\r\n"
              "Field Repeat    = 1 (Repeated Field)\r\nMPEG Frame      = 1 (I Picture)\r\n");
    for (const auto& payload :
         std::vector<std::vector<uint8_t>>{{0, 0, 0, 0, 0x04}, {0, 0, 0, 0, 0x20}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}})
        EXPECT_NE(DecodeMpegInfoFrame(InfoFrame(EVENT_MPEG_INFOFRAME, 0x85, 1, 10, payload)).find("Bad"),
                  std::string::npos);
}

TEST(PacketDecoders, AcpPacketDvdAudio)
{
    // HDMI 1.4 Tables 5-18/5-20: ACP type 2 (DVD-Audio), generation 1,
    // permission 2, copy number 3, quality 1, transaction 1.
    std::vector<uint8_t> d{0x04, 0x02, 0x00, 0x01, 0x9B};
    const LinkEventRecord acp = MakeRecord(EVENT_ACP, d);
    EXPECT_EQ(EventDetailsText(4, acp, kHdmi, false),
              "Line #5 - 0.00ms\r\n\r\nACP (Audio Content Protection Packet)\r\n\r\n"
              "-- Header --\r\nType          = 0x04 (?\?\?\?)\r\nVersion       = 2\r\nLength        = 0\r\n"
              "Reserved bits = Good\r\n\r\n"
              "\r\n-- Contents --\r\nReserved bits   = Good\r\nDVD Audio Gen.  = 1\r\nCopy Permission = 2\r\n"
              "Copy Number     = 3\r\nQuality         = 1\r\nTransaction     = 1\r\n\r\n-- End of details --\r\n");
    d.resize(31, 0);
    d[30] = 1;  // PB27, the last reserved byte
    EXPECT_NE(DecodeAcpPacket(MakeRecord(EVENT_ACP, d)).find("Reserved bits   = Bad"), std::string::npos);
    d[30] = 0;
    d.push_back(1);  // beyond PB27
    EXPECT_NE(DecodeAcpPacket(MakeRecord(EVENT_ACP, d)).find("Reserved bits   = Good"), std::string::npos);
}

TEST(PacketDecoders, VendorSpecificInfoFrame)
{
    // HDMI 1.4 Tables 8-10/8-11: OUI 00-0C-03, 3D format, side-by-side
    // (half) with extension data 1; length 6 gives three payload bytes.
    const LinkEventRecord vs3d = InfoFrame(EVENT_VENDOR_INFOFRAME, 0x81, 1, 6, {0x03, 0x0C, 0x00, 0x40, 0x80, 0x10});
    EXPECT_EQ(DecodeVendorInfoFrame(vs3d),
              "\r\n-- Contents --\r\nIEEE Identifier = 0x000c03\r\nHDMI Video Format = 3D Format\r\n"
              "3D Structure      = Side-by-Side (Half)\r\n3D Ext-data       = 1\r\n"
              "\r\nPayload Byte 00  = 0x40\r\nPayload Byte 01  = 0x80\r\nPayload Byte 02  = 0x10\r\n");

    // Extended resolution, HDMI VIC 1; a length of 5 lists two bytes.
    const LinkEventRecord ext = InfoFrame(EVENT_VENDOR_INFOFRAME, 0x81, 1, 5, {0x03, 0x0C, 0x00, 0x20, 0x01});
    EXPECT_EQ(DecodeVendorInfoFrame(ext),
              "\r\n-- Contents --\r\nIEEE Identifier = 0x000c03\r\nHDMI Video Format = Extended res\r\n"
              "HDMI VIC          = 1\r\n\r\nPayload Byte 00  = 0x20\r\nPayload Byte 01  = 0x01\r\n");

    // Lengths of 3 or less list nothing; the reserved bits of the length byte
    // do not count; the list ends at the record's valid data bytes.
    const struct {
        uint8_t length;
        uint8_t dataLength;
        size_t bytes;
    } cases[] = {{3, 20, 0}, {0, 20, 0}, {0xE5, 20, 2}, {0x1F, 10, 3}, {0x1F, 255, 28}, {0x1F, 6, 0}};
    for (const auto& c : cases) {
        LinkEventRecord r = InfoFrame(EVENT_VENDOR_INFOFRAME, 0x81, 1, c.length, {0x03, 0x0C, 0x00, 0x60});
        r.dataLength = c.dataLength;
        const std::string text = DecodeVendorInfoFrame(r);
        size_t lines = 0;
        for (size_t at = text.find("Payload Byte"); at != std::string::npos; at = text.find("Payload Byte", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.bytes) << int(c.length) << " " << int(c.dataLength);
        EXPECT_NE(text.find("HDMI Video Format = Reserved\r\n"), std::string::npos);
    }
}

// The card's video status: not muted and valid, HDMI mode, 8 bpc RGB,
// 60.0 Hz, 148.5 MHz, 1920 x 1080, no 3D structure.
const std::vector<uint8_t> kVideoStatus{0x03, 0x44, 0x58, 0x02, 0x14, 0x44, 0x02, 0x00, 0x80, 0x07, 0x38, 0x04, 0x0F};
const char kVideoContents[] =
    "H-Active      = 1920 pixels\r\nV-Active      = 1080 pixels\r\nFrame rate    = 60.0 Hz\r\n"
    "Pixel clock   = 148.50 MHz\r\nColorspace    = RGB\r\nBit-depth     = 8 bpc\r\nInterlaced    = No\r\nUn-muted\r\n";

TEST(StatusDecoders, VideoStatusCorrectsItsTime)
{
    const std::string note =
        "\r\nNOTE:\r\nThis event arrives 32 frame intervals late.\r\nThe corrected timestamp is:\r\n";
    const std::string hdmiLines =
        "Input mode    = HDMI Mode\r\nVideo format  = 2D (Normal)\r\n3D Structure  = Not in use\r\n";
    // 1250000 / 600 = 2083 ticks late, 78125 / 600 = 130 ticks tolerance.
    EXPECT_EQ(DecodeVideoStatus(MakeRecord(EVENT_VIDEO_STATUS, kVideoStatus, 3000), kHdmi, false),
              note + "234.8 \u00b1 33.3 \r\n\r\n-- Contents --\r\n" + hdmiLines + kVideoContents);
    EXPECT_EQ(DecodeVideoStatus(MakeRecord(EVENT_VIDEO_STATUS, kVideoStatus, 1000), kHdmi, false),
              note + "-277.2 \u00b1 33.3 \r\n\r\n-- Contents --\r\n" + hdmiLines + kVideoContents);
    EXPECT_EQ(DecodeVideoStatus(MakeRecord(EVENT_VIDEO_STATUS, kVideoStatus, 3000), kHdmi, true),
              note + "0:00.234752 \u00b1 0:00.033280 \r\n\r\n-- Contents --\r\n" + hdmiLines + kVideoContents);
    // Other cards have no input mode, video format or 3D structure.
    EXPECT_EQ(DecodeVideoStatus(MakeRecord(EVENT_VIDEO_STATUS, kVideoStatus, 3000), kDp, false),
              note + "234.8 \u00b1 33.3 \r\n\r\n-- Contents --\r\n" + kVideoContents);
}

TEST(StatusDecoders, VideoStatusEdgeCases)
{
    // Not valid: only the invalid text, whatever the other bytes.
    std::vector<uint8_t> invalid = kVideoStatus;
    invalid[0] = 0xFD;
    EXPECT_EQ(DecodeVideoStatus(MakeRecord(EVENT_VIDEO_STATUS, invalid, 3000), kHdmi, false),
              "\r\nInvalid, or no video\r\n");

    // A valid status without a frame rate has nothing to correct.
    std::vector<uint8_t> noRate = kVideoStatus;
    noRate[2] = noRate[3] = 0;
    EXPECT_EQ(DecodeVideoStatus(MakeRecord(EVENT_VIDEO_STATUS, noRate, 3000), kDp, false),
              "\r\n-- Contents --\r\nH-Active      = 1920 pixels\r\nV-Active      = 1080 pixels\r\n"
              "Frame rate    = 0.0 Hz\r\nPixel clock   = 148.50 MHz\r\nColorspace    = RGB\r\nBit-depth     = 8 bpc\r\n"
              "Interlaced    = No\r\nUn-muted\r\n");

    // Muted, interlaced YCbCr 4:4:4 12 bpc in 3D top-and-bottom, DVI mode.
    std::vector<uint8_t> other = kVideoStatus;
    other[0] = 0x02;
    other[1] = 0x80 | 0x20 | 0x0C | 0x02;
    other[12] = 6;
    const std::string text = DecodeVideoStatus(MakeRecord(EVENT_VIDEO_STATUS, other, 3000), kHdmi, false);
    EXPECT_NE(
        text.find("Input mode    = DVI Mode\r\nVideo format  = 3D (Stereo)\r\n3D Structure  = Top-and-Bottom\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("Colorspace    = YCbCr 4.4.4\r\nBit-depth     = 12 bpc\r\nInterlaced    = Yes\r\nMuted\r\n"),
              std::string::npos);
}

TEST(StatusDecoders, AudioChannelStatus)
{
    // IEC 60958-3 consumer block, bytes as ALSA defines the bits: copying
    // permitted, category 1, source 1, channel 2, 48 kHz at level I, 24 of
    // 24 bits, originally 48 kHz, one generation of copies.
    const std::vector<uint8_t> consumer{
        IEC958_AES0_CON_NOT_COPYRIGHT,
        0x01,
        0x21,
        IEC958_AES3_CON_FS_48000 | IEC958_AES3_CON_CLOCK_50PPM,
        IEC958_AES4_CON_MAX_WORDLEN_24 | IEC958_AES4_CON_WORDLEN_24_20 | IEC958_AES4_CON_ORIGFS_48000,
        IEC958_AES5_CON_CGMSA_COPYONCE};
    EXPECT_EQ(DecodeAudioChannelStatus(MakeRecord(EVENT_ACS, consumer)),
              "\r\n-- Contents --\r\nACS Standards   = 0 (IEC 60958-3)\r\n"
              "\r\nConsumer use of channel status block\r\nLinear PCM\r\n"
              "Copyright       = No (1)\r\nAdditional Info = 0\r\nMode            = 0\r\nCategory code   = 1\r\n"
              "Source number   = 1\r\nChannel number  = 2\r\nSample freq.    = 48 kHz (2)\r\n"
              "Clock Accuracy  = Level I (1)\r\nMax word length = 24 bits (1)\r\nWord Length     = 24 bits (11)\r\n"
              "Original Freq.  = 48 kHz (13)\r\nCGMS-A          = One generation (1)\r\n");

    const struct {
        std::vector<uint8_t> bytes;
        const char* line;
    } fields[] = {
        {{0x00}, "Copyright       = Yes (0)\r\n"},
        {{0x00, 0, 0, 0, 0, IEC958_AES5_CON_CGMSA_COPYNOMORE}, "CGMS-A          = Not used (2)\r\n"},
        {{0x00, 0, 0, 0, 0, IEC958_AES5_CON_CGMSA_COPYNEVER}, "CGMS-A          = Not permitted (3)\r\n"},
        {{0x00, 0, 0, IEC958_AES3_CON_FS_44100 | IEC958_AES3_CON_CLOCK_VARIABLE},
         "Sample freq.    = 44.1 kHz (0)\r\nClock Accuracy  = Level III (2)\r\n"},
        {{0x00, 0, 0, IEC958_AES3_CON_FS_NOTID | 0x30},
         "Sample freq.    = Not indicated (1)\r\nClock Accuracy  = Not mathced (3)\r\n"},
        {{0x00, 0, 0, IEC958_AES3_CON_FS_192000}, "Sample freq.    = 192 kHz (14)\r\n"},
        {{0x00, 0, 0, 0, IEC958_AES4_CON_WORDLEN_20_16},
         "Max word length = 20 bits (0)\r\nWord Length     = 16 bits (2)\r\n"},
        {{0x00, 0, 0, 0, IEC958_AES4_CON_WORDLEN_21_17 | IEC958_AES4_CON_MAX_WORDLEN_24},
         "Word Length     = 21 bits (13)\r\n"},
        {{0x00, 0, 0, 0, IEC958_AES4_CON_ORIGFS_11025}, "Original Freq.  = 11.0245 kHz (10)\r\n"},
        {{0x00, 0, 0, 0, IEC958_AES4_CON_ORIGFS_44100}, "Original Freq.  = 44.1 kHz (15)\r\n"},
        {{0xC0 | 0x18}, "Additional Info = 3\r\nMode            = 3\r\n"},
    };
    for (const auto& f : fields) {
        const std::string text = DecodeAudioChannelStatus(MakeRecord(EVENT_ACS, f.bytes));
        EXPECT_NE(text.find(f.line), std::string::npos) << f.line << "\n" << text;
    }

    // Professional or non-audio blocks are named, not decoded.
    const struct {
        uint8_t byte0;
        const char* text;
    } standards[] = {
        {IEC958_AES0_PROFESSIONAL, "1 (IEC 60958-4)\r\n\r\nProfessional use of channel status block\r\nLinear PCM\r\n"},
        {IEC958_AES0_NONAUDIO,
         "2 (IEC 61937, IEC 62105)\r\n\r\nConsumer use of channel status block\r\nCompressed\r\n"},
        {IEC958_AES0_PROFESSIONAL | IEC958_AES0_NONAUDIO,
         "3 (SMPTE 337M)\r\n\r\nProfessional use of channel status block\r\nCompressed\r\n"},
    };
    for (const auto& s : standards)
        EXPECT_EQ(DecodeAudioChannelStatus(MakeRecord(EVENT_ACS, {s.byte0})),
                  std::string("\r\n-- Contents --\r\nACS Standards   = ") + s.text + "Not decoded\r\n");
}

TEST(StatusDecoders, DisplayPortPackets)
{
    // Extension packet: HB0-HB3 only, then one line per payload byte.
    const LinkEventRecord four = MakeRecord(EVENT_DP_EXTENSION_PACKET, {0x00, 0x84, 0x1B, 0x44});
    EXPECT_EQ(DecodePayloadBytes(four), "");
    EXPECT_EQ(
        EventDetailsText(1, four, kDp, false),
        "Line #2 - 0.00ms\r\n\r\nExtension Packet\r\n\r\n-- Header --\r\nByte 0 (HB0)  = 0x00\r\n"
        "Byte 1 (HB1)  = 0x84\r\nByte 2 (HB2)  = 0x1b\r\nByte 3 (HB3)  = 0x44\r\n\r\n\r\n-- End of details --\r\n");
    const LinkEventRecord eight = MakeRecord(EVENT_DP_EXTENSION_PACKET, {0, 0x84, 0x1B, 0x44, 1, 2, 0xAB, 0xFF});
    EXPECT_EQ(DecodePayloadBytes(eight),
              "\r\n-- Payload --\r\nPayload Byte 00  = 0x01\r\nPayload Byte 01  = 0x02\r\n"
              "Payload Byte 02  = 0xab\r\nPayload Byte 03  = 0xff");
    // A record claiming more bytes than it holds lists the 61 it has.
    LinkEventRecord claims = eight;
    claims.dataLength = 200;
    const std::string all = DecodePayloadBytes(claims);
    EXPECT_NE(all.find("Payload Byte 60  = 0x00"), std::string::npos);
    EXPECT_EQ(all.find("Payload Byte 61"), std::string::npos);

    // DisplayPort 1.2 VB-ID: bit 2 interlace, bit 3 no video stream, bit 4 audio mute.
    EXPECT_EQ(DecodeVbId(MakeRecord(EVENT_VBID, {0x14})),
              "\r\n-- Contents --\r\nInterlaced      = 1\r\nNo Video Stream = 0\r\nAudio Mute      = 1\r\n");
    EXPECT_EQ(DecodeVbId(MakeRecord(EVENT_VBID, {0x0B})),
              "\r\n-- Contents --\r\nInterlaced      = 0\r\nNo Video Stream = 1\r\nAudio Mute      = 0\r\n");

    // DisplayPort 1.2 MSA: MISC0 synchronous clock, RGB, VESA range, BT.601,
    // 8 bits; 1080p60 timing with a negative vertical sync.
    const LinkEventRecord msa = MakeRecord(EVENT_MSA, {0x21, 0x00, 0x98, 0x08, 0xC0, 0x00, 0x80, 0x07, 0x2C, 0x00, 0x65,
                                                       0x04, 0x29, 0x00, 0x38, 0x04, 0x05, 0x80});
    EXPECT_EQ(
        DecodeMsa(msa),
        "\r\n-- Contents --\r\nClock Type       = Synchronous\r\nComponent Format = RGB\r\n"
        "Dynamic Range    = VESA\r\nColorimetry      = ITU-R BT601-5\r\nBits / Color     = 8 Bits\r\n"
        "Interlaced VTotal is odd\r\nH-Sync polarity  = Positive\r\nV-Sync polarity  = Negative\r\n"
        "H-Total          = 2200\r\nH-Start          = 192\r\nH-Active         = 1920\r\nH-Sync width     = 44\r\n"
        "V-Total          = 1125\r\nV-Start          = 41\r\nV-Active         = 1080\r\nV-Sync width     = 5\r\n");
    const std::string other = DecodeMsa(MakeRecord(EVENT_MSA, {0xAE, 0x01, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
    EXPECT_NE(other.find("Clock Type       = Asynchronous\r\nComponent Format = ????\r\nDynamic Range    = CEA\r\n"
                         "Colorimetry      = ITU-R BT601-5\r\nBits / Color     = Invalid (5)\r\n"
                         "Interlaced VTotal is even\r\nH-Sync polarity  = Negative"),
              std::string::npos)
        << other;
    EXPECT_NE(other.find("H-Sync width     = 32767\r\n"), std::string::npos);
}

TEST(EventDetails, StatusEventsAndUnknownCodes)
{
    const struct {
        LinkEventRecord record;
        const char* pieces;
    } cases[] = {
        {MakeRecord(EVENT_AVMUTE, {1}),
         "AVMUTE (Audio Video Mute)\r\n\r\n-- Contents --\r\nStatus = 1 (Muted)\r\n\r\n"},
        {MakeRecord(EVENT_AVMUTE, {0}),
         "AVMUTE (Audio Video Mute)\r\n\r\n-- Contents --\r\nStatus = 0 (Un-muted)\r\n\r\n"},
        // The audio status is muted when its flag is 0, as the event list shows it.
        {MakeRecord(EVENT_AUDIO_STATUS, {0, 2, 16, 0, 0x44, 0xAC, 0, 0}),
         "Audio Status\r\n\r\n\r\n-- Contents --\r\nSampling rate = 44100 Hz\r\nChannel count = 2\r\n"
         "Sample Size   = 16\r\nMuted\r\n\r\n"},
        {MakeRecord(EVENT_AUDIO_STATUS, {1, 8, 24, 0, 0x80, 0xBB, 0, 0}),
         "Audio Status\r\n\r\n\r\n-- Contents --\r\nSampling rate = 48000 Hz\r\nChannel count = 8\r\n"
         "Sample Size   = 24\r\nUn-muted\r\n\r\n"},
        {MakeRecord(EVENT_NO_AVI, {}), "No AVI InfoFrame was received for at least 2 consecutive fields\r\n"},
        {MakeRecord(EVENT_SYNC_STATUS, {1}), "Sync Status\r\n\r\n\r\n-- Contents --\r\nDE Detected\r\n\r\n"},
        {MakeRecord(EVENT_SYNC_STATUS, {2}), "Sync Status\r\n\r\n\r\n-- Contents --\r\nDE Not detected\r\n\r\n"},
        {MakeRecord(EVENT_CABLE_STATUS, {1}),
         "Cable Status\r\n\r\n\r\n-- Contents --\r\nCable         = Plugged\r\n\r\n"},
        {MakeRecord(EVENT_CABLE_STATUS, {0}),
         "Cable Status\r\n\r\n\r\n-- Contents --\r\nCable         = Unplugged\r\n\r\n"},
        {MakeRecord(0x00, {}), "Unknown (Code 0x00)\r\n\r\n"},
        {MakeRecord(0xC8, {}), "Unknown (Code 0xc8)\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventDetailsText(9, c.record, kHdmi, false),
                  std::string("Line #10 - 0.00ms\r\n\r\n") + c.pieces + "-- End of details --\r\n");

    // The line header shows the absolute time in milliseconds, whatever mode.
    EXPECT_EQ(EventDetailsText(0, MakeRecord(EVENT_NO_AVI, {}, 300000), kHdmi, true).substr(0, 26),
              "Line #1 - 76800.00ms\r\n\r\nNo");

    // Titles of the packets and events decoded by the pieces above.
    const struct {
        uint8_t code;
        const char* title;
    } titles[] = {{EVENT_SPD_INFOFRAME, "SPD (Source Product Description)"},
                  {EVENT_AUDIO_INFOFRAME, "Audio (Audio InfoFrame)"},
                  {EVENT_MPEG_INFOFRAME, "MPEG (MPEG InfoFrame)"},
                  {EVENT_VENDOR_INFOFRAME, "Vendor Specific InfoFrame"},
                  {EVENT_VIDEO_STATUS, "Video Status"},
                  {EVENT_ACS, "ACS (Audio Channel Status)"},
                  {EVENT_VBID, "Vertical Blanking ID"},
                  {EVENT_MSA, "Main Stream Attributs"}};
    for (const auto& t : titles)
        EXPECT_EQ(EventDetailsText(0, MakeRecord(t.code, {}), kDp, false).substr(20, std::strlen(t.title) + 4),
                  std::string(t.title) + "\r\n\r\n");
}

}  // namespace
}  // namespace trv::console
