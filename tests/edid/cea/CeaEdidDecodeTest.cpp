// Blocks built through the codec, read by the outside edid-decode tool.
#include "CeaHarness.h"
#include "EdidDecodeCheck.h"

#include "edid/cea/CeaTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const auto Decode = edidtest::EdidDecodeCheck;

// A conforming base block with one extension.
const std::vector<uint8_t> kBase = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x52, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x1E, 0x01,
    0x03, 0x80, 0x3C, 0x22, 0x78, 0x0E, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54, 0x21, 0x08, 0x00,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x3A, 0x80,
    0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x56, 0x50, 0x21, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xFD,
    0x00, 0x32, 0x4B, 0x1E, 0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFC, 0x00,
    0x54, 0x52, 0x56, 0x20, 0x47, 0x72, 0x61, 0x62, 0x62, 0x65, 0x72, 0x0A, 0x20, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB4,
};

const std::vector<uint8_t> kDtd = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                   0x2C, 0x45, 0x00, 0x56, 0x50, 0x21, 0x00, 0x00, 0x1E};

class CeaEdidDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!edidtest::EdidDecodeInstalled())
            GTEST_SKIP() << "edid-decode is not installed";
    }
};

TEST_F(CeaEdidDecode, EveryDataBlockKindReadsTheSame)
{
    CeaHarness h;
    ASSERT_EQ(h.Add(MakeCea({{0x41, 0x10}}, {kDtd})), 0);
    const std::string v = BlockPath() + "/CEA Extensions Version";
    for (const char* bit : {"/Sink Underscans IT video", "/Basic audio", "/YCbCr (4:4:4)", "/YCbCr (4:2:2)"})
        h.SetInt(v + bit, 1);
    h.SetInt(v + "/Native DTD's in entire E-EDID", 1);
    h.SetInt(v + "/CEA Data block count", 6);

    h.SetInt(DataBlockPath(0), 5);  // video capability
    ECEntry* vcdb = h.Find(DataBlockPath(0));
    vcdb->GetChild(0)->SetValue(ECVariant::OfInt(1));
    vcdb->GetChild(1)->SetValue(ECVariant::OfInt(1));
    h.SetInt(DataBlockPath(0) + "/IT Overscan / Underscan behaviour", 2);
    h.SetInt(DataBlockPath(0) + "/CE Overscan / Underscan behaviour", 3);

    const std::string sad = DataBlockPath(1) + "/Audio Data Block count/Audio Format";
    h.SetInt(DataBlockPath(1), 0);
    h.SetInt(sad, 0);
    h.SetInt(sad + "/Maximum number of channels", 2);
    for (const char* f : {"/48 kHz samplerate", "/44.1 kHz samplerate", "/32 kHz samplerate", "/24 bits per sample",
                          "/20 bits per sample", "/16 bits per sample"})
        h.SetInt(sad + f, 1);

    const std::string svd = DataBlockPath(2) + "/Short video descriptor count";
    h.SetInt(DataBlockPath(2), 1);
    h.SetInt(svd, 3);
    h.SetInt(svd + "/Short video desc 0/Video mode", 15);
    h.SetInt(svd + "/Short video desc 0/Native mode", 1);
    h.SetInt(svd + "/Short video desc 1/Video mode", 3);
    h.SetInt(svd + "/Short video desc 2/Video mode", 2);

    h.SetInt(DataBlockPath(3), 3);
    h.SetInt(DataBlockPath(3) + "/FL/FR", 1);

    h.SetInt(DataBlockPath(4), 7);
    h.SetInt(DataBlockPath(4) + "/SD Colorimetry [IEC 61966-2-4]", 1);
    h.SetInt(DataBlockPath(4) + "/HD Colorimetry [IEC 61966-2-4]", 1);

    const std::string vs = DataBlockPath(5) + "/Vendor specific data block";
    const std::string ext = vs + "/Extension fields";
    h.SetInt(DataBlockPath(5), 2);
    h.SetInt(vs, 0);
    h.SetText(vs + "/Component physical address", "1.2.3.4");
    h.SetInt(ext, 1);
    for (const char* f : {"/36bit/pixel", "/30bit/pixel", "/Y444"})
        h.SetInt(ext + f, 1);
    h.SetInt(ext + "/Max TMDS Clock rate", 150);
    h.SetInt(ext + "/Latency fields", 1);
    h.SetInt(ext + "/Latency fields/Any Video Latency", 20);
    h.SetInt(ext + "/Latency fields/Any Audio Latency", 22);
    h.SetInt(ext + "/HDMI Video present", 1);
    h.SetInt(ext + "/HDMI Video present/Image_size", 1);
    for (const auto& m : h.messages)
        EXPECT_NE(m.first, EC_LEVEL_ERROR) << m.second;

    const std::vector<uint8_t> hdmi = {0x6C, 0x03, 0x0C, 0x00, 0x12, 0x34, 0x38, 0x1E, 0xA0, 0x0B, 0x0C, 0x08, 0x00};
    const auto expected = MakeCea({{0xE2, 0x00, 0xCB},
                                   {0x23, 0x09, 0x07, 0x07},
                                   {0x43, 0x90, 0x04, 0x03},
                                   {0x83, 0x01, 0x00, 0x00},
                                   {0xE3, 0x05, 0x03, 0x00},
                                   hdmi},
                                  {kDtd}, 0xF1);
    EXPECT_EQ(h.Bytes(), expected);

    std::vector<uint8_t> edid = kBase;
    const auto cea = h.Bytes();
    edid.insert(edid.end(), cea.begin(), cea.end());
    const std::string out = Decode(edid);
    for (const char* reading : {"Underscans IT Video Formats by default",
                                "Basic audio support",
                                "Native detailed modes: 1",
                                "RGB quantization: Selectable (via AVI Q)",
                                "IT scan behavior: Always Underscanned",
                                "CE scan behavior: Supports both over- and underscan",
                                "Max channels: 2",
                                "Supported sample rates (kHz): 48 44.1 32",
                                "Supported sample sizes (bits): 24 20 16",
                                "VIC  16:  1920x1080",
                                "(native)",
                                "VIC   4:  1280x720",
                                "VIC   3:   720x480",
                                "FL/FR - Front Left/Right",
                                "xvYCC601",
                                "xvYCC709",
                                "Source physical address: 1.2.3.4",
                                "DC_36bit",
                                "DC_30bit",
                                "DC_Y444",
                                "Maximum TMDS clock: 150 MHz",
                                "Base EDID image size is aspect ratio",
                                "EDID conformity: PASS"})
        EXPECT_NE(out.find(reading), std::string::npos) << reading << "\n" << out;
}

TEST_F(CeaEdidDecode, TwoAudioDescriptorsAndMinimalHdmiReadTheSame)
{
    CeaHarness h;
    ASSERT_EQ(h.Add(MakeCea({{0xE2, 0x00, 0xCB}, {0x41, 0x90}}, {kDtd}, 0xF1)), 0);
    const std::string v = BlockPath() + "/CEA Extensions Version";
    h.SetInt(v + "/CEA Data block count", 4);

    const std::string sad = DataBlockPath(2) + "/Audio Data Block count";
    h.SetInt(DataBlockPath(2), 0);
    h.SetInt(sad, 2);
    // Both descriptors are named "Audio Format": reach them by position.
    auto setSad = [&](int n, const std::vector<std::pair<std::string, int>>& fields) {
        for (const auto& [name, value] : fields) {
            ECEntry* format = h.Find(sad)->GetChild(n);
            ECEntry* e = format;
            for (int i = 0; !name.empty() && i < format->GetChildCount(); ++i)
                if (format->GetChild(i)->GetName() == name)
                    e = format->GetChild(i);
            e->SetValue(ECVariant::OfInt(value));
            if (e->GetFlags() & ECT_RETHINK_ON_SET)
                CallRethinkFunction(e);
        }
    };
    setSad(0, {{"", 0}, {"Maximum number of channels", 2}, {"48 kHz samplerate", 1}, {"16 bits per sample", 1}});
    // AC-3, 6 channels, 640 kbit/s.
    setSad(1, {{"", 1}, {"Maximum number of channels", 6}, {"48 kHz samplerate", 1}, {"Max. Bitrate", 640}});

    h.SetInt(DataBlockPath(3), 2);
    h.SetInt(DataBlockPath(3) + "/Vendor specific data block", 0);

    const auto cea = h.Bytes();
    std::vector<uint8_t> edid = kBase;
    edid.insert(edid.end(), cea.begin(), cea.end());
    const std::string out = Decode(edid);
    for (const char* reading : {"Linear PCM:", "AC-3:", "Max channels: 6", "Maximum bit rate: 640 kb/s",
                                "Max channels: 2", "Source physical address: 0.0.0.0", "EDID conformity: PASS"})
        EXPECT_NE(out.find(reading), std::string::npos) << reading << "\n" << out;

    CeaHarness again;
    again.Add(cea);
    EXPECT_EQ(again.Fields(), h.Fields());
}

TEST_F(CeaEdidDecode, ExtendedAndDisplayDeviceBlocksReadTheSame)
{
    CeaHarness h;
    ASSERT_EQ(h.Add(MakeCea({{0xE2, 0x00, 0xCB}, {0x41, 0x90}}, {kDtd}, 0xF1)), 0);
    h.SetInt(BlockPath() + "/CEA Extensions Version/CEA Data block count", 7);
    struct Build {
        int item;
        std::vector<std::pair<std::string, int>> fields;
    };
    const Build builds[] = {
        {6, {{"/Payload size", 4}, {"/IEEE Registration Identifier", 0x1A}}},
        {9, {{"/Payload size", 4}, {"/IEEE Registration Identifier", 0x1A}}},
        {8, {{"/[Not supported] CEA Misc audio", 1}}},
        {4, {{"/[Not supported] VESA DTC", 7}}},
        {10, {}},
    };
    for (int i = 0; i < 5; ++i) {
        h.SetInt(DataBlockPath(2 + i), builds[i].item);
        for (const auto& [path, value] : builds[i].fields)
            h.SetInt(DataBlockPath(2 + i) + path, value);
    }
    for (const auto& m : h.messages)
        EXPECT_NE(m.first, EC_LEVEL_ERROR) << m.second;

    std::vector<uint8_t> vddi(kDefaultVddiImage, kDefaultVddiImage + 32);
    const auto expected = MakeCea({{0xE2, 0x00, 0xCB},
                                   {0x41, 0x90},
                                   {0xE4, 0x01, 0x1A, 0x00, 0x00},
                                   {0xE4, 0x11, 0x1A, 0x00, 0x00},
                                   {0xE3, 0x10, 0x00, 0x00},
                                   {0xA7, 0, 0, 0, 0, 0, 0, 0},
                                   vddi},
                                  {kDtd}, 0xF1);
    EXPECT_EQ(h.Bytes(), expected);

    std::vector<uint8_t> edid = kBase;
    const auto cea = h.Bytes();
    edid.insert(edid.end(), cea.begin(), cea.end());
    const std::string out = Decode(edid);
    for (const char* reading : {"Vendor-Specific Video Data Block (AMD), OUI 00-00-1A",
                                "Vendor-Specific Audio Data Block (AMD), OUI 00-00-1A",
                                "VESA Display Transfer Characteristics Data Block",
                                "Interface Type: DisplayPort 2 channels",
                                "Interface Standard Version: 1.1",
                                "Content Protection Support: DPCP",
                                "Device Native Pixel Format: 2560x1600",
                                "Aspect Ratio: 1.60",
                                "Default Orientation: Landscape",
                                "Rotation Capability: Can rotate 90 degrees clockwise",
                                "Zero Pixel Location: Upper Left",
                                "Horizontal and vertical dot/pixel pitch: 0.24 x 0.24 mm",
                                "Audio Delay: 6 ms",
                                "Frame Rate/Mode Conversion: Double Buffering",
                                "Frame Rate Range: 60 fps +/- 15 fps",
                                "Primary 4:   0.1455, 0.2890",
                                "Primary 5:   0.4921, 0.4658",
                                "Response Time White -> Black: 12 ms",
                                "Overscan: 5% x 7%",
                                "EDID conformity: PASS"})
        EXPECT_NE(out.find(reading), std::string::npos) << reading << "\n" << out;
}

}  // namespace
