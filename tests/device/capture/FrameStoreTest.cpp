// The card's frame store through the exported API on model cards: it holds
// every frame in order until the reader takes it, counts them in
// PROP_BUFFER_FILL, and halts when a frame finds every slot full.
#include "tests/device/capture/CaptureApiFixture.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace trv::dev {

using namespace capturetest;

namespace {

constexpr unsigned kHaltBits = CAPTURE_STATUS_HALTED | CAPTURE_STATUS_BUFFER_FULL;

struct StoreCase {
    const char* name;
    int inputType;
    int cards;
    const char* json;
    // 256 MB hold this many 1080p RGB24 frames of a card's share: one page
    // is 4096 words of 4 pixels, and 1984 pages hold frames.
    int slots;
};

void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr StoreCase kStores[] = {
    {"HDMI", INPUT_TYPE_HDMI, 1,
     R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "memory": 256,
          "inputs": { "hdmi": { "mode": "1920x1080p60" } } } ] })",
     31},
    {"D2LVDS", INPUT_TYPE_D2LVDS, 2,
     R"({ "cards": [ { "model": "lvds", "serial": "L001M0301", "array": "A", "memory": 256,
                       "inputs": { "lvds": { "mode": "1920x1080p60", "depth": 10 } } },
                     { "model": "lvds", "serial": "L001S0302", "array": "A", "memory": 256 } ] })",
     62},
};

class FrameStore : public CaptureApi, public ::testing::WithParamInterface<StoreCase> {
protected:
    // Opens the case's video source and starts a continuous capture without
    // skipping; the block size.
    int StartContinuous()
    {
        const StoreCase& c = GetParam();
        Open(c.json, c.inputType, SOURCE_TYPE_VIDEO);
        const int size = PrepareVideo();
        Set(PROP_CAPTURE_MODE, CAPTURE_MODE_CONTINUOUS);
        Set(PROP_CAPTURE_SKIP, 0);
        EXPECT_EQ(TRVAPI_Capture_Start(handle), 0);
        return size;
    }

    // The frame every card's trailer names: they must agree.
    uint32_t BlockFrame(const std::vector<uint8_t>& block)
    {
        const int cards = GetParam().cards;
        const uint8_t* trailers = block.data() + block.size() - 32u * static_cast<size_t>(cards);
        for (int i = 1; i < cards; ++i)
            EXPECT_EQ(Word(trailers + 32 * i + 4), Word(trailers + 4)) << "card " << i << " sent another frame";
        return Word(trailers + 4);
    }

    // The block's picture is the model's picture of that frame.
    void ExpectPicture(const std::vector<uint8_t>& block, uint32_t frame)
    {
        const StoreCase& c = GetParam();
        const bool lvds = c.cards > 1;
        sim::VideoSettings v;
        v.mode = *sim::FindVideoMode("1920x1080p60");
        v.depth = lvds ? 10 : 8;
        const sim::CardReadout whole = Share(v, PIXEL_FORMAT_RGB24, frame, 0, 1, sim::ArraySplit::Pixels, lvds);
        std::vector<uint8_t> expected(sim::PayloadBytes(whole));
        sim::GeneratePayload(whole, expected.data());
        ASSERT_EQ(block.size(), expected.size() + 32u * static_cast<size_t>(c.cards));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin())) << "frame " << frame;
    }
};

// A reader that takes a block every 50 ms from a 60 Hz source: each block is
// the frame after the last, the store fills up, then halts with every slot
// full; the frames held still come, and -36 follows the last of them.
TEST_P(FrameStore, ASlowReaderGetsEveryFrameUpToTheHalt)
{
    const StoreCase& c = GetParam();
    std::vector<uint8_t> block(static_cast<size_t>(StartContinuous()));
    EXPECT_EQ(Get(PROP_BUFFER_CAPACITY), c.slots - 1);
    int64_t previous = -1;
    int fill = 0, firstFill = -1, lastRunningFill = -1, halted = 0;
    int status = 0, info = 0, result = 0;
    for (int n = 0; n < 400; ++n) {
        if (halted == 0)
            manual_.advance(std::chrono::milliseconds(50));
        result = Read(block, &status, &info);
        if (result < 0)
            break;
        ASSERT_EQ(result, static_cast<int>(block.size())) << n;
        const uint32_t frame = BlockFrame(block);
        EXPECT_EQ(static_cast<uint32_t>(info), frame & 0x3FFFF);
        if (previous < 0) {
            ExpectPicture(block, frame);
        } else {
            ASSERT_EQ(frame, previous + 1) << "block " << n;
        }
        previous = frame;
        const int now = Get(PROP_BUFFER_FILL);
        if ((static_cast<unsigned>(status) & kHaltBits) == 0) {
            ASSERT_EQ(halted, 0) << "the store ran again after its halt";
            EXPECT_GE(now, fill) << "block " << n;
            if (firstFill < 0)
                firstFill = now;
            lastRunningFill = now;
        } else {
            // Halted with every slot full; each read frees one.
            EXPECT_EQ(static_cast<unsigned>(status) & kHaltBits, kHaltBits);
            EXPECT_EQ(now, c.slots - 1 - halted) << "block " << n;
            ++halted;
        }
        fill = now;
    }
    ExpectPicture(block, static_cast<uint32_t>(previous));
    EXPECT_GT(lastRunningFill, firstFill) << "the fill grew";
    EXPECT_EQ(halted, c.slots);
    EXPECT_EQ(result, ERR_CAPTURE_HALTED);
    EXPECT_EQ(static_cast<unsigned>(status) & (kHaltBits | CAPTURE_STATUS_NO_BLOCK), kHaltBits);
    EXPECT_EQ(Get(PROP_BUFFER_FILL), 0);
    // Halted stays halted until the capture starts again.
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, static_cast<int>(block.size()), block.data(), &status, &info),
              ERR_CAPTURE_HALTED);
    EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0);
    EXPECT_EQ(TRVAPI_Capture_Start(handle), 0);
    EXPECT_EQ(Read(block, &status, &info), static_cast<int>(block.size()));
    EXPECT_EQ(static_cast<unsigned>(status) & kHaltBits, 0u);
}

// A reader that takes each frame as it comes goes through many times the
// store's slots without a halt; no more than the frame on its way is held.
TEST_P(FrameStore, AReaderThatKeepsUpNeverHalts)
{
    const StoreCase& c = GetParam();
    std::vector<uint8_t> block(static_cast<size_t>(StartContinuous()));
    int64_t previous = -1;
    for (int n = 0; n < 2 * c.slots; ++n) {
        int status = 0, info = 0;
        ASSERT_EQ(Read(block, &status, &info), static_cast<int>(block.size())) << n;
        EXPECT_EQ(static_cast<unsigned>(status) & kHaltBits, 0u) << n;
        const uint32_t frame = BlockFrame(block);
        if (previous >= 0) {
            ASSERT_EQ(frame, previous + 1) << n;
        }
        previous = frame;
        EXPECT_LE(Get(PROP_BUFFER_FILL), 1) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, FrameStore, ::testing::ValuesIn(kStores),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace trv::dev
