// The packets the card model's sources send decode to the settings of those
// sources: the model builds its packets independently of our decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryEventEngine.h"
#include "console/eventlog/PacketDecoders.h"
#include "sim/video/InfoFrames.h"
#include "sim/video/ModeCodes.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

sim::LinkSource Source(const std::string& mode, uint8_t colorFormat, int channels, int bits, uint32_t rate,
                       int structure3d = -1)
{
    sim::LinkSource s;
    s.mode = sim::FindVideoMode(mode).value();
    s.modeGiven = true;
    s.colorFormat = colorFormat;
    s.audioChannels = channels;
    s.audioBits = bits;
    s.audioRate = rate;
    s.structure3d = structure3d;
    return s;
}

std::string Details(uint8_t code, const std::vector<uint8_t>& packet)
{
    return EventDetailsText(0, MakeRecord(code, packet), DEVICE_TYPE_HDMI_DVI, false);
}

// Whole lines of the text; every InfoFrame of the model has a good checksum.
void ExpectLines(const std::string& text, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_NE(text.find("\n" + line + "\r\n"), std::string::npos) << line << "\n" << text;
    if (text.find("\nType ") != std::string::npos) {
        EXPECT_NE(text.find("\nChecksum      = Good ("), std::string::npos) << text;
    }
}

TEST(ModelPackets, InfoFramesDecodeToTheSourceSettings)
{
    const struct {
        sim::LinkSource source;
        const char* colorSpace;
        const char* channels;
        const char* rate;
        const char* size;
        const char* statusRate;
        const char* statusLength;
    } cases[] = {
        {Source("1920x1080p60", 0, 2, 16, 48000), "0 (RGB)", "1 (2 Channels)", "3 (48 kHz)", "1 (16 bits)",
         "48 kHz (2)", "16 bits (2)"},
        {Source("640x480p60", 1, 8, 24, 44100), "1 (YCbCr 4:2:2)", "7 (8 Channels)", "2 (44.1 kHz)", "3 (24 bits)",
         "44.1 kHz (0)", "24 bits (11)"},
        {Source("1280x720p60", 2, 6, 20, 96000), "2 (YCbCr 4:4:4)", "5 (6 Channels)", "5 (96 kHz)", "2 (20 bits)",
         "96 kHz (10)", "20 bits (10)"},
        {Source("1024x768p60", 0, 2, 16, 32000), "0 (RGB)", "1 (2 Channels)", "1 (32 kHz)", "1 (16 bits)", "32 kHz (3)",
         "16 bits (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.mode.name);
        const sim::ModeCodes codes = sim::CodesOf(c.source.mode);
        const std::string avi = Details(EVENT_AVI_INFOFRAME, sim::AviInfoFrame(c.source));
        ExpectLines(
            avi,
            {"Type          = 0x82 (AVI)", "Reserved bits = Good", std::string("Color Space   = ") + c.colorSpace,
             "Format Info   = 1 (Present)", "VIC           = " + std::to_string(codes.vic),
             "Coded frame AR= " + std::to_string(codes.aspect) +
                 (codes.aspect == 2   ? " (16:9)"
                  : codes.aspect == 1 ? " (4:3)"
                                      : " (No Data)"),
             // A CTA video code means BT.709 in the model, a computer mode no data.
             codes.vic ? "Colorimetry   = 2 (ITU-R 709 [7])" : "Colorimetry   = 0 (No Data)", "AFD Aspect    = 8 "});

        const std::string audio = Details(EVENT_AUDIO_INFOFRAME, sim::AudioInfoFrame(c.source));
        ExpectLines(audio, {"Type          = 0x84 (AUDIO)", "Reserved bits   = Good",
                            std::string("Audio channels  = ") + c.channels, std::string("Sample freq.    = ") + c.rate,
                            std::string("Sample size     = ") + c.size});

        const std::string spd = Details(EVENT_SPD_INFOFRAME, sim::SpdInfoFrame(c.source));
        ExpectLines(spd, {"Type          = 0x83 (SPD)", std::string("Vendor Name   = '") + sim::kSpdVendor + "'",
                          std::string("Produdct desc.= '") + sim::kSpdProduct + "'"});

        ExpectLines(Details(EVENT_MPEG_INFOFRAME, sim::MpegInfoFrame(c.source)),
                    {"Type          = 0x85 (MPEG)", "Reserved bits   = Good", "MPEG BitRate    = 0 kbps"});

        // Consumer linear PCM with copying permitted, the source's rate and size.
        const std::string acs = Details(EVENT_ACS, sim::AudioChannelStatus(c.source));
        ExpectLines(acs, {"ACS Standards   = 0 (IEC 60958-3)", "Copyright       = No (1)",
                          std::string("Sample freq.    = ") + c.statusRate,
                          std::string("Word Length     = ") + c.statusLength});
    }
}

TEST(ModelPackets, VendorInfoFrameCarries3dAndExtendedResolutions)
{
    const std::string sbs =
        Details(EVENT_VENDOR_INFOFRAME, sim::VendorInfoFrame(Source("1920x1080p60", 0, 2, 16, 48000, 8)));
    ExpectLines(sbs,
                {"Type          = 0x81 (VS)", "Length        = 6", "IEEE Identifier = 0x000c03",
                 "HDMI Video Format = 3D Format", "3D Structure      = Side-by-Side (Half)", "3D Ext-data       = 0"});

    const std::string tab =
        Details(EVENT_VENDOR_INFOFRAME, sim::VendorInfoFrame(Source("1920x1080p60", 0, 2, 16, 48000, 6)));
    ExpectLines(tab, {"HDMI Video Format = 3D Format", "3D Structure      = Top and Bottom", "Length        = 5"});

    const std::string uhd =
        Details(EVENT_VENDOR_INFOFRAME, sim::VendorInfoFrame(Source("3840x2160p30", 0, 2, 16, 48000)));
    ExpectLines(uhd, {"HDMI Video Format = Extended res", "HDMI VIC          = 1"});
    EXPECT_NE(uhd.find("Payload Byte 01  = 0x01\r\n"), std::string::npos);
    EXPECT_EQ(uhd.find("Payload Byte 02"), std::string::npos);
}

}  // namespace
}  // namespace trv::console
