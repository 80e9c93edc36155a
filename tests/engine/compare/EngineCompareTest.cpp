// Frame compare through the engine on model benches: reference CRCs against
// the card's CRC unit and zlib, the on-board counters, the pixel compare in
// the video ring, and the texts of a refused start.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "engine/compare/CompareThread.h"
#include "engine/compare/ReferenceCrc.h"
#include "engine/grab/GrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/SourceConfig.h"
#include "tests/engine/support/EngineBench.h"
#include "trvapi32_props.h"

namespace {

using trv::TRVCore;

struct Input {
    std::string bench;  // bench JSON
    int inputType;
    int cards;
    sim::VideoSettings video;
    sim::ArraySplit split = sim::ArraySplit::Pixels;
};

Input Hdmi(const std::string& source, bool crcCompare = true)
{
    Input in;
    in.bench = std::string(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "crcCompare": )") +
               (crcCompare ? "true" : "false") + R"(, "inputs": { "hdmi": )" + source + " } } ] }";
    in.inputType = INPUT_TYPE_HDMI;
    in.cards = 1;
    in.video =
        sim::ParseSourceSettings(nlohmann::json::parse(source), "hdmi", sim::CardModel::HdmiDvi, "hdmi", "").video;
    return in;
}

Input LvdsArray(int inputType, const char* split)
{
    const std::string source =
        std::string(R"({ "mode": "640x480p60", "motion": 0, "depth": 10, "split": ")") + split + "\" }";
    Input in;
    in.bench = R"({ "cards": [ { "model": "lvds", "serial": "L001M0301", "array": "A", "crcCompare": true,
                                 "inputs": { "lvds": )" +
               source + R"( } },
                               { "model": "lvds", "serial": "L001S0302", "array": "A", "crcCompare": true } ] })";
    in.inputType = inputType;
    in.cards = 2;
    const sim::SourceSettings s =
        sim::ParseSourceSettings(nlohmann::json::parse(source), "lvds", sim::CardModel::Lvds, "lvds", "");
    in.video = s.video;
    in.split = s.split;
    return in;
}

class EngineCompare : public enginetest::EngineBench {
protected:
    void TearDown() override
    {
        if (core) {
            core->CloseDevice();
            core->StopWorkers();
            core.reset();
        }
        EngineBench::TearDown();
    }

    // The engine running on the bench, capturing the input.
    void Start(const Input& in)
    {
        UseBench(in.bench);
        core = std::make_unique<TRVCore>();
        ASSERT_NO_FATAL_FAILURE(StartCapturing(*core, in.inputType));
        // The tab's callback: without one the worker does not poll the counters.
        core->Grab()->SetCountersCallback([] {});
    }

    // Frame 0 of the still source as the capture holds it, as a snapshot.
    static trv::SnapshotDescriptor Still(const Input& in, bool deep, int bitsPerPixel)
    {
        trv::SnapshotDescriptor s;
        s.pixels = sim::ExpectedPicture(in.video, deep ? PIXEL_FORMAT_RGB48 : PIXEL_FORMAT_RGB24, 0);
        s.width = static_cast<int32_t>(in.video.mode.hActive);
        s.height = static_cast<int32_t>(in.video.mode.vActive);
        s.deep = deep ? 1 : 0;
        s.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
        return s;
    }

    int AddSnapshot(trv::SnapshotDescriptor s)
    {
        auto record = core->NewSnapshot();
        *record = std::move(s);
        return core->AddSnapshot(std::move(record));
    }

    // Waits until the on-board compare has counted `frames` frames.
    trv::CrcCounters Counted(int frames)
    {
        trv::CrcCounters c;
        EXPECT_TRUE(ServeUntil([&] {
            c = core->Grab()->GetCrcCounters();
            return c.framesCounted >= frames;
        }));
        return c;
    }

    std::unique_ptr<TRVCore> core;
};

// zlib's CRC per card and component of the columns each card receives, from
// the model's picture in 16 bits per component; R1, R2, G1, G2, B1, B2 for two cards.
std::vector<uint32_t> Oracle(const Input& in, const std::array<uint16_t, 3>& masks)
{
    const std::vector<uint8_t> picture = sim::ExpectedPicture(in.video, PIXEL_FORMAT_RGB48, 0);
    const uint32_t width = in.video.mode.hActive;
    std::vector<uint32_t> out(static_cast<std::size_t>(3 * in.cards));
    for (int card = 0; card < in.cards; ++card) {
        for (std::size_t c = 0; c < 3; ++c) {
            std::vector<uint8_t> bytes;
            for (uint32_t y = 0; y < in.video.mode.vActive; ++y) {
                for (uint32_t x = 0; x < sim::CardWidth(width, in.cards); ++x) {
                    const uint32_t column = sim::SourceColumn(x, card, in.cards, in.split);
                    const std::size_t at = (static_cast<std::size_t>(y) * width + column) * 6 + 2 * c;
                    const uint16_t v = static_cast<uint16_t>((picture[at] | picture[at + 1] << 8) & masks[c]);
                    bytes.push_back(static_cast<uint8_t>(v));
                    bytes.push_back(static_cast<uint8_t>(v >> 8));
                }
            }
            out[c * static_cast<std::size_t>(in.cards) + static_cast<std::size_t>(card)] =
                static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
        }
    }
    return out;
}

struct CrcCase {
    const char* name;
    Input input;
    bool deep;
    int bitsPerPixel;
    uint16_t limit;  // the card's mask limit for the capture's pixel format
};

TEST_F(EngineCompare, ReferenceCrcsAreTheCardsAndZlibs)
{
    const CrcCase cases[] = {
        {"HDMI 8 bits", Hdmi(R"({ "mode": "640x480p60", "motion": 0 })"), false, 24, 0xFF00},
        {"HDMI 12 bits", Hdmi(R"({ "mode": "640x480p60", "motion": 0, "depth": 12 })"), true, 36, 0xFFF0},
        {"dual link over two cards", LvdsArray(INPUT_TYPE_D2LVDS, "pixels"), true, 30, 0xFFC0},
        {"quad link over two cards", LvdsArray(INPUT_TYPE_QLVDS, "pairs"), true, 30, 0xFFC0},
    };
    const std::array<uint16_t, 3> masks = {0xFFFF, 0xF0F0, 0x0FFF};
    for (const CrcCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.input);
        ASSERT_EQ(core->Grab()->BitsPerPixel(), c.bitsPerPixel);
        const trv::SnapshotDescriptor still = Still(c.input, c.deep, c.bitsPerPixel);
        const int index = AddSnapshot(still);
        ASSERT_TRUE(core->StartCompare(true, true, false, false, false, index, masks[0], masks[1], masks[2]));

        // What the engine computed, what the card computes, what zlib computes.
        std::vector<uint32_t> engine;
        if (c.input.cards == 2) {
            const int kind = c.input.inputType == INPUT_TYPE_QLVDS ? trv::CRC_STREAMS_PAIRS : trv::CRC_STREAMS_PIXELS;
            const auto crcs = trv::CalcReferenceCRC2Streams(still, kind, masks[0], masks[1], masks[2]);
            ASSERT_TRUE(crcs);
            engine.assign(crcs->begin(), crcs->end());
        } else {
            const auto crcs = trv::CalcReferenceCRC(still, masks[0], masks[1], masks[2]);
            ASSERT_TRUE(crcs);
            engine.assign(crcs->begin(), crcs->end());
        }
        void* h = core->Grab()->SourceHandle();
        ASSERT_EQ(TRVAPI_Property_Update(h, PROP_GROUP_FRAME_CRC), 0);
        std::vector<uint32_t> card(static_cast<std::size_t>(3 * c.input.cards));
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(TRVAPI_Property_Get(h, PROP_FRAME_CRC_R + k, 4 * c.input.cards,
                                          &card[static_cast<std::size_t>(k * c.input.cards)]),
                      0);
        const std::array<uint16_t, 3> limited = {static_cast<uint16_t>(masks[0] & c.limit),
                                                 static_cast<uint16_t>(masks[1] & c.limit),
                                                 static_cast<uint16_t>(masks[2] & c.limit)};
        EXPECT_EQ(engine, Oracle(c.input, limited));
        EXPECT_EQ(card, engine);

        // The card, loaded with them, counts no frame as failed.
        const trv::CrcCounters counted = Counted(4 * c.input.cards);
        EXPECT_EQ(counted, (trv::CrcCounters{0, 0, 0, 0, counted.framesCounted}));
        TearDown();
        SetUp();
    }
}

TEST_F(EngineCompare, PreviousFrameCountersStayZeroOnAStillPictureAndGrowOnAMovingOne)
{
    // Bars moving by an eighth of the line: every component changes each frame.
    for (const int motion : {0, 80}) {
        SCOPED_TRACE(motion);
        Start(Hdmi(R"({ "mode": "640x480p60", "motion": )" + std::to_string(motion) + " }"));
        ASSERT_TRUE(core->StartCompare(true, false, false, false, false, -1, 0xFFFF, 0xFFFF, 0xFFFF));
        EXPECT_FALSE(core->StartCompare(true, false, false, false, false, -1, 0xFFFF, 0xFFFF, 0xFFFF))
            << "a compare runs";
        const trv::CrcCounters c = Counted(5);
        if (motion == 0)
            EXPECT_EQ(c, (trv::CrcCounters{0, 0, 0, 0, c.framesCounted}));
        else
            EXPECT_EQ(c, (trv::CrcCounters{c.framesCounted, c.framesCounted, c.framesCounted, c.framesCounted,
                                           c.framesCounted}));
        core->StopCompare();
        EXPECT_FALSE(core->Comparing());
        TearDown();
        SetUp();
    }
}

TEST_F(EngineCompare, PixelCompareInTheRingFindsTheOneChangedSample)
{
    const Input in = Hdmi(R"({ "mode": "640x480p60", "motion": 0 })", false);
    Start(in);
    trv::SnapshotDescriptor reference = Still(in, false, 24);
    reference.pixels[3 * 640 * 100 + 3 * 7 + 2] ^= 0x40;  // blue of pixel (7, 100)
    const int index = AddSnapshot(reference);
    ASSERT_TRUE(core->StartCompare(false, true, true, true, true, index, 0xFFFF, 0xFFFF, 0xFFFF));
    ASSERT_TRUE(ServeUntil([&] { return core->Compare()->Results().framesCompared >= 8; }));
    const trv::CompareResults r = core->Compare()->Results();
    EXPECT_EQ(r.differingSamples, (std::array<uint64_t, 3>{0, 0, static_cast<uint64_t>(r.framesCompared)}));
    EXPECT_EQ(r.differingBits, (std::array<uint16_t, 3>{0, 0, 0x40 << 4}));
    EXPECT_EQ(r.framesWithAnyDifference, r.framesCompared);
    EXPECT_EQ(r.errorImagesSaved, 5u);
    const std::string names = core->GetSnapshotNames("", "|");
    core->StopCompare();
    EXPECT_EQ(core->GetSnapshotCount(), 1 + 5 + 1);
    EXPECT_EQ(core->GetSnapshot(6)->name.rfind("Error Cumulation ", 0), 0u);
    int errors = 0;
    for (std::size_t at = names.find("PxlError "); at != std::string::npos; at = names.find("PxlError ", at + 1))
        ++errors;
    EXPECT_EQ(errors, 5);
}

TEST_F(EngineCompare, RefusedStartsSayWhy)
{
    const Input in = Hdmi(R"({ "mode": "1280x720p60", "motion": 0 })", false);
    Start(in);
    const auto make = [&](int width, int height, bool deep, int bpp) {
        trv::SnapshotDescriptor s;
        s.width = width;
        s.height = height;
        s.deep = deep ? 1 : 0;
        s.bitsPerPixel = static_cast<uint16_t>(bpp);
        s.pixels.assign(static_cast<std::size_t>(width * height * 3 * (deep ? 2 : 1)), 0);
        return AddSnapshot(std::move(s));
    };
    const int small = make(640, 480, false, 24);
    const int deep = make(1280, 720, true, 36);
    // A record that holds fewer pixels than its size claims has no CRCs.
    auto truncated = core->NewSnapshot();
    truncated->width = 1280;
    truncated->height = 720;
    truncated->bitsPerPixel = 24;
    truncated->pixels.assign(1280 * 3, 0);
    const int partial = core->AddSnapshot(std::move(truncated));
    struct Case {
        int snapshot;
        bool crc;
        const char* text;
    };
    const Case cases[] = {
        {7, true, "Internal error: Snapshot index out of range"},
        {small, false, "Reference image size (640 x 480) is not same as video size (1280 x 720)"},
        {deep, false,
         "Video color depth (24 bpp) is not deep-color, and reference image is deep-color (36 bpp). Cannot compare"},
        {partial, true, "Failed to calculate Reference CRC values"},
    };
    for (const Case& c : cases) {
        prompts_.Clear();
        EXPECT_FALSE(core->StartCompare(c.crc, true, true, false, false, c.snapshot, 0xFFFF, 0xFFFF, 0xFFFF));
        ASSERT_EQ(prompts_.Prompts().size(), 1u) << c.text;
        EXPECT_EQ(prompts_.Prompts()[0].text, c.text);
        EXPECT_EQ(prompts_.Prompts()[0].icon, trv::PromptIcon::Error);
        EXPECT_FALSE(core->Comparing());
    }
    prompts_.Clear();
    EXPECT_FALSE(core->StartCompare(false, false, true, false, false, -1, 0xFFFF, 0xFFFF, 0xFFFF))
        << "without a reference only the CRC compare runs";
    EXPECT_TRUE(prompts_.Prompts().empty());
}

TEST_F(EngineCompare, ADeepCaptureRefusesAnEightBitReference)
{
    const Input in = Hdmi(R"({ "mode": "640x480p60", "motion": 0, "depth": 12 })", false);
    Start(in);
    const int index = AddSnapshot(Still(in, false, 24));
    EXPECT_FALSE(core->StartCompare(false, true, true, false, false, index, 0xFFFF, 0xFFFF, 0xFFFF));
    ASSERT_EQ(prompts_.Prompts().size(), 1u);
    EXPECT_EQ(prompts_.Prompts()[0].text,
              "Video is deepcolor (36 bpp), and reference image is not deep-color (24 bpp). Cannot compare");
}

}  // namespace
