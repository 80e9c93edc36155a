// The link status read-out over source handles of model cards, opened
// through the exported API.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "console/linkstatus/LinkStatusReadout.h"
#include "sim/source/SourceConfig.h"
#include "sim/video/InfoFrames.h"
#include "sim/video/LinkSource.h"
#include "tests/console/linkstatus/LinkBenchFixture.h"
#include "trvapi32_errors.h"
#include "trvapi32_props.h"

namespace {

using trv::console::PropertyCalls;
using trv::console::ReadLinkStatus;
using trv::console::StatusRow;

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char pair[4];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x ", b);
        text += pair;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

std::vector<std::string> Captions(const std::vector<StatusRow>& rows)
{
    std::vector<std::string> captions;
    for (const StatusRow& row : rows)
        captions.push_back(row.caption);
    return captions;
}

const std::vector<std::string> kInfoFrameCaptions = {"AVI IF", "SPD IF", "Audio IF", "MPEG IF", "ACS"};

class Readout : public linkbench::LinkBench {};

}  // namespace

struct HdmiCase {
    const char* entry;  // the HDMI input's source
    const char* video;
    const char* sync;
    const char* audio;
};

class HdmiReadout : public Readout, public ::testing::WithParamInterface<HdmiCase> {};

TEST_P(HdmiReadout, ShowsTheModelsInfoFramesAndStatus)
{
    const HdmiCase& c = GetParam();
    Start(linkbench::HdmiBench(c.entry));
    const int card = CardOfType(DEVICE_TYPE_HDMI_DVI);
    void* video = Open(card, INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO);
    void* audio = Open(card, INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO);
    ASSERT_TRUE(video && audio);

    const sim::LinkSource source = sim::LinkSourceOf(
        sim::ParseSourceSettings(nlohmann::json::parse(c.entry), "hdmi", sim::CardModel::HdmiDvi, "hdmi", ""), "hdmi");
    const std::vector<StatusRow> expected = {
        {"AVI IF", Hex(sim::AviInfoFrame(source))},
        {"SPD IF", Hex(sim::SpdInfoFrame(source))},
        {"Audio IF", Hex(sim::AudioInfoFrame(source))},
        {"MPEG IF", Hex(sim::MpegInfoFrame(source))},
        {"ACS", Hex(sim::AudioChannelStatus(source))},
        {"Video status", c.video},
        {"Sync details", c.sync},
        {"Audio status", c.audio},
    };
    EXPECT_EQ(ReadLinkStatus(video, audio), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, HdmiReadout,
    ::testing::Values(
        HdmiCase{R"({"mode": "1920x1080p60"})", "1920 x 1080 @ 60.0 Hz, RGB,8 bpc, Pixel clock 148.50 MHz",
                 "(VIC: 16) 1920 x 1080p, 60.00 Hz. HS: (+) 44, HFP: 88, HBP: 148, HTOT: 2200, VS: (+) 5, VFP: 4, "
                 "VBP: 36, VTOT: 1125",
                 "48.0kHz, 2 channels, 16 bits"},
        HdmiCase{R"({"mode": "1280x720p60", "color": "ycbcr422", "depth": 12, "avMute": true, "3d": "top-bottom",
                    "audioChannels": 8, "audioBits": 24, "audioRate": 96000})",
                 "[Muted] 1280 x 720 @ 60.0 Hz, YCbCr 4:2:2,12 bpc, Pixel clock 74.25 MHz 3D (Top-Bottom)",
                 "(VIC: 4) 1280 x 720p, 60.00 Hz. HS: (+) 40, HFP: 110, HBP: 220, HTOT: 1650, VS: (+) 5, VFP: 5, "
                 "VBP: 20, VTOT: 750",
                 "[Muted] 96.0kHz, 8 channels, 24 bits"}));

TEST_F(Readout, AudioRowTakesAvMuteFromTheVideoLinkOnly)
{
    Start(linkbench::HdmiBench(R"({"avMute": true})"));
    const int card = CardOfType(DEVICE_TYPE_HDMI_DVI);
    void* audio = Open(card, INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO);
    ASSERT_TRUE(audio);
    // Without the video link's status there is nothing to mark.
    const std::vector<StatusRow> rows = ReadLinkStatus(nullptr, audio);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5], (StatusRow{"Audio status", "48.0kHz, 2 channels, 16 bits"}));
    EXPECT_EQ(rows[0].text, "N/A");
    EXPECT_NE(rows[2].text, "N/A");
}

TEST_F(Readout, LvdsInputHasNoInfoFramesAndNoAudio)
{
    Start("");
    const int card = CardOfType(CARD_TYPE_LVDS_ARRAY2);
    void* video = Open(card, INPUT_TYPE_QLVDS, SOURCE_TYPE_VIDEO);
    ASSERT_TRUE(video);
    EXPECT_EQ(Open(card, INPUT_TYPE_QLVDS, SOURCE_TYPE_AUDIO), nullptr);
    const std::vector<StatusRow> rows = ReadLinkStatus(video, nullptr);
    ASSERT_GT(rows.size(), kInfoFrameCaptions.size());
    for (size_t i = 0; i < kInfoFrameCaptions.size(); ++i)
        EXPECT_EQ(rows[i], (StatusRow{kInfoFrameCaptions[i], "N/A"}));
    EXPECT_EQ(Captions(rows).back(), "Sync details");
}

TEST_F(Readout, NoHandlesGiveOnlyInfoFrameRowsReadingNotAvailable)
{
    Start("");
    const std::vector<StatusRow> rows = ReadLinkStatus(nullptr, nullptr);
    EXPECT_EQ(Captions(rows), kInfoFrameCaptions);
    for (const StatusRow& row : rows)
        EXPECT_EQ(row.text, "N/A");
}

// A property of an updated group whose read fails shows 0.
TEST(ReadoutCalls, FailedReadsInsideAnUpdatedGroupCountAsZero)
{
    static std::map<int, int> values;
    values = {{PROP_LINK_VIDEO_VALID, 1}, {PROP_LINK_WIDTH, 1920},        {PROP_LINK_FRAME_RATE, 600},
              {PROP_LINK_AV_MUTE, 1},     {PROP_TIMING_HACTIVE, 1920},    {PROP_TIMING_FRAME_RATE, 60000},
              {PROP_AUDIO_CHANNELS, 2},   {PROP_AUDIO_SAMPLE_RATE, 48000}};
    const PropertyCalls calls = {[](void*, int) { return 0; },
                                 [](void*, int id, int size, void* buffer) {
                                     auto it = values.find(id);
                                     if (it == values.end() || size != 4)
                                         return ERR_INVALID_PROPERTY;
                                     std::memcpy(buffer, &it->second, 4);
                                     return 0;
                                 }};
    int video = 0, audio = 0;
    const std::vector<StatusRow> rows = ReadLinkStatus(&video, &audio, calls);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[5].text, "[Muted] 1920 x 0 @ 60.0 Hz, RGB,0 bpc, Pixel clock 0.00 MHz");
    EXPECT_EQ(
        rows[6].text,
        "(VIC: NONE) 1920 x 0p, 60.00 Hz. HS: (-) 0, HFP: 0, HBP: 0, HTOT: 0, VS: (-) 0, VFP: 0, VBP: 0, VTOT: 0");
    EXPECT_EQ(rows[7].text, "[Muted] 48.0kHz, 2 channels, 0 bits");
}
