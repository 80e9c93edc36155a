// Video blocks of every input kind through the exported API on model
// cards: every byte equals the model's picture and trailers.
#include "tests/device/capture/CaptureApiFixture.h"

#include "device/connection/CaptureBlock.h"

#include <algorithm>

namespace trv::dev {

using namespace capturetest;

namespace {

// One capture configuration. It holds the API input type, the number of cards in the array, the
// model name and input key written into the bench JSON, the split written to the source (null for
// a single card), and whether the block's payload is one merged picture or each card's share in
// turn.
struct InputCase {
    const char* name;
    int inputType;
    int cards;
    const char* model;
    const char* inputName;
    const char* split;
    bool merged;
};

// Builds the bench for a case. For HDMI and "640x480p60" this gives { "cards": [ { "model":
// "hdmi-dvi", "serial": "X001M0301", "inputs": { "hdmi": { "mode": "640x480p60", "depth": 8 } } }
// ] }.
std::string BenchJson(const InputCase& c, const std::string& mode, const std::string& extra = "")
{
    const bool lvds = std::string(c.model) == "lvds";
    // `extra` goes right after the depth and before the split, so it must begin with a comma.
    std::string source = R"({ "mode": ")" + mode + R"(", "depth": )" + (lvds ? "10" : "8") + extra;
    if (c.split)
        source += std::string(R"(, "split": ")") + c.split + "\"";
    source += " }";
    std::string json = std::string(R"({ "cards": [ { "model": ")") + c.model + R"(", "serial": "X001M0301")" +
                       (c.cards > 1 ? R"(, "array": "A")" : "") + R"(, "inputs": { ")" + c.inputName + R"(": )" +
                       source + " } }";
    // Each further card is an lvds model with serial X001S0302, X001S0303 and so on, joined to
    // array "A" with card 0. Only card 0 has an input configured.
    for (int i = 1; i < c.cards; ++i)
        json += R"(, { "model": "lvds", "serial": "X001S030)" + std::to_string(i + 1) + R"(", "array": "A" })";
    return json + " ] }";
}

// The fixed tests pick cases by index: 0 HDMI, 2 DP, 3 SLVDS, 4 DLVDS, 5 D2LVDS and 6 QLVDS.
// Reordering this table changes what those tests open.
constexpr InputCase kInputs[] = {
    {"HDMI", INPUT_TYPE_HDMI, 1, "hdmi-dvi", "hdmi", nullptr, false},
    {"DVI", INPUT_TYPE_DVI, 1, "hdmi-dvi", "dvi", nullptr, false},
    {"DP", INPUT_TYPE_DP, 1, "displayport", "dp", nullptr, false},
    {"SLVDS", INPUT_TYPE_SLVDS, 1, "lvds", "lvds", nullptr, false},
    {"DLVDS", INPUT_TYPE_DLVDS, 1, "lvds", "lvds", nullptr, false},
    {"D2LVDS", INPUT_TYPE_D2LVDS, 2, "lvds", "lvds", "pixels", true},
    {"QLVDS", INPUT_TYPE_QLVDS, 2, "lvds", "lvds", "pairs", true},
    {"OLVDS", INPUT_TYPE_OLVDS, 4, "lvds", "lvds", "pairs", true},
    {"Q2LVDS", INPUT_TYPE_Q2LVDS, 4, "lvds", "lvds", "pixels", true},
};

// Uses 10 bits for LVDS and 8 otherwise, the same depths BenchJson writes. The LVDS map keeps its
// default.
sim::VideoSettings Video(const std::string& mode, bool lvds)
{
    sim::VideoSettings v;
    v.mode = *sim::FindVideoMode(mode);
    v.depth = lvds ? 10 : 8;
    return v;
}

// True when every card's trailer names the same frame as card 0's. Each card has a 32-byte trailer
// at the end of the block, with the frame word at offset 4. A single card always agrees.
bool CardsAgree(const std::vector<uint8_t>& block, int cards)
{
    const uint8_t* trailers = block.data() + block.size() - 32u * static_cast<size_t>(cards);
    for (int i = 1; i < cards; ++i)
        if (Word(trailers + 32 * i + 4) != Word(trailers + 4))
            return false;
    return true;
}

class VideoCapture : public CaptureApi {
protected:
    // Checks one block of `c` against the model: payload (merged into one
    // picture, or card after card) and one trailer per card.
    void ExpectBlock(const InputCase& c, const sim::VideoSettings& v, const std::vector<uint8_t>& block, int info,
                     bool merged)
    {
        const bool lvds = std::string(c.model) == "lvds";
        // A case without a split is checked as a pixel split.
        const sim::ArraySplit split =
            c.split && std::string(c.split) == "pairs" ? sim::ArraySplit::Pairs : sim::ArraySplit::Pixels;
        const size_t trailers = 32u * static_cast<size_t>(c.cards);
        ASSERT_GT(block.size(), trailers);
        const uint8_t* trailer0 = block.data() + block.size() - trailers;
        // The frame of the whole block is taken from card 0's trailer, and every expected share is
        // generated for that frame.
        const uint32_t frame = Word(trailer0 + 4);
        EXPECT_EQ(static_cast<uint32_t>(info), frame & 0x3FFFF);
        std::vector<uint8_t> expected;
        // In a merged block the payload is the whole picture, generated as card 0 of 1. Otherwise
        // the loop below appends each card's share in card order.
        if (merged) {
            sim::CardReadout whole = Share(v, PIXEL_FORMAT_RGB24, frame, 0, 1, split, lvds);
            expected.resize(sim::PayloadBytes(whole));
            sim::GeneratePayload(whole, expected.data());
        }
        for (int i = 0; i < c.cards; ++i) {
            const sim::CardReadout share = Share(v, PIXEL_FORMAT_RGB24, frame, i, c.cards, split, lvds);
            if (!merged) {
                const size_t at = expected.size();
                expected.resize(at + sim::PayloadBytes(share));
                sim::GeneratePayload(share, expected.data() + at);
            }
        }
        // The trailers follow the whole payload, in card order. Each one's status word is copied
        // from the block, because the model does not predict it.
        for (int i = 0; i < c.cards; ++i) {
            const sim::CardReadout share = Share(v, PIXEL_FORMAT_RGB24, frame, i, c.cards, split, lvds);
            const std::vector<uint8_t> t = ExpectedTrailer(share, trailer0 + 32 * i);
            expected.insert(expected.end(), t.begin(), t.end());
        }
        ASSERT_EQ(block.size(), expected.size());
        // The comparison finds the index of the first differing byte, so a failure shows where the
        // block departs from the model, not only that it does.
        size_t firstDiff = 0;
        while (firstDiff < block.size() && block[firstDiff] == expected[firstDiff])
            ++firstDiff;
        EXPECT_EQ(firstDiff, block.size()) << "first differing byte of " << block.size();
    }
};

class EveryInput : public VideoCapture, public ::testing::WithParamInterface<InputCase> {};

TEST_P(EveryInput, BlocksAreTheModelsPicture)
{
    const InputCase& c = GetParam();
    const bool lvds = std::string(c.model) == "lvds";
    Open(BenchJson(c, "640x480p60"), c.inputType, SOURCE_TYPE_VIDEO);
    const int size = PrepareVideo();
    // Each card sends its share of 640*480*3 bytes plus a 32-byte trailer. For four cards that is
    // (921600/4 + 32)*4 = 921728.
    ASSERT_EQ(size, (640 * 480 * 3 / c.cards + 32) * c.cards);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    std::vector<uint8_t> block(static_cast<size_t>(size));
    uint32_t previous = 0;
    int torn = 0;
    for (int n = 0; n < 2; ++n) {
        int status = 0, info = -1;
        ASSERT_EQ(Read(block, &status, &info), size);
        // The test clock runs on while the cards are latched one by one, so
        // an array may now and then see a frame change between its cards.
        if (!CardsAgree(block, c.cards) && ++torn < 20) {
            // Decrementing n repeats this read. After 19 torn blocks the next torn one is passed
            // to ExpectBlock and fails there.
            --n;
            continue;
        }
        ExpectBlock(c, Video("640x480p60", lvds), block, info, c.merged);
        // Frames must rise strictly between the two checked blocks. The frame is read from card
        // 0's trailer.
        const uint32_t frame = Word(block.data() + block.size() - 32u * static_cast<size_t>(c.cards) + 4);
        if (n > 0) {
            EXPECT_GT(frame, previous) << "frames move on";
        }
        previous = frame;
    }
    EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EveryInput, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST_F(VideoCapture, ArrayWithoutPixelMergeGivesTheCardsPayloadsInTurn)
{
    // With merge off, a pair split over two cards gives card 0's payload and then card 1's, each
    // with its own trailer.
    const InputCase& c = kInputs[6];  // quad link over two cards
    Open(BenchJson(c, "640x480p60"), c.inputType, SOURCE_TYPE_VIDEO);
    Set(PROP_LVDS_PIXEL_MERGE, 0);
    std::vector<uint8_t> block(static_cast<size_t>(PrepareVideo()));
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    int status = 0, info = 0;
    // Reads up to 20 blocks for one whose trailers agree. If none is found, the last block is
    // checked anyway.
    for (int tries = 0; tries < 20; ++tries) {
        ASSERT_EQ(Read(block, &status, &info), static_cast<int>(block.size()));
        if (CardsAgree(block, c.cards))
            break;
    }
    ExpectBlock(c, Video("640x480p60", true), block, info, false);
}

TEST_F(VideoCapture, InterlacedSingleCardWeavesTwoFieldsUnderOneTrailer)
{
    const InputCase& c = kInputs[0];
    Open(BenchJson(c, "1920x1080i60"), c.inputType, SOURCE_TYPE_VIDEO);
    const int size = PrepareVideo();
    // Both fields and a single trailer: 1920*1080*3+32 = 6220832 bytes.
    ASSERT_EQ(size, 1920 * 1080 * 3 + 32);
    const sim::VideoSettings v = Video("1920x1080i60", false);
    // Field merge on (1) is checked first, then off (0). Each pass has its own start and stop.
    for (int weave = 1; weave >= 0; --weave) {
        SCOPED_TRACE(weave);
        Set(PROP_FIELD_MERGE, weave);
        ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
        std::vector<uint8_t> block(static_cast<size_t>(size));
        int status = 0, info = 0;
        ASSERT_EQ(Read(block, &status, &info), size);
        const uint32_t frame = Word(block.data() + size - 32 + 4);
        sim::CardReadout field = Share(v, PIXEL_FORMAT_RGB24, frame, 0, 1, sim::ArraySplit::Pixels, false);
        // Each field has 540 lines. The trailer is taken from the field 0 readout, before `field`
        // is switched to 1 for the second picture.
        field.lines = 540;
        std::vector<uint8_t> first(sim::PayloadBytes(field)), second(first.size());
        sim::GeneratePayload(field, first.data());
        const std::vector<uint8_t> trailer = ExpectedTrailer(field, block.data() + size - 32);
        field.field = 1;
        sim::GeneratePayload(field, second.data());
        std::vector<uint8_t> expected;
        const size_t line = 1920 * 3;
        if (weave) {
            for (size_t y = 0; y < 540; ++y) {
                expected.insert(expected.end(), first.begin() + y * line, first.begin() + (y + 1) * line);
                expected.insert(expected.end(), second.begin() + y * line, second.begin() + (y + 1) * line);
            }
        } else {
            expected = first;
            expected.insert(expected.end(), second.begin(), second.end());
        }
        expected.insert(expected.end(), trailer.begin(), trailer.end());
        EXPECT_TRUE(block == expected);
        ASSERT_EQ(TRVAPI_Capture_Stop(handle), 0);
    }
}

TEST_F(VideoCapture, ASizeChangeDuringCaptureAsksForTheNewBlockSize)
{
    const InputCase& c = kInputs[0];  // HDMI
    // The fault switches the source to 800x600p60 at 3000 while the capture runs.
    Open(BenchJson(c, "640x480p60", R"(, "faults": [ { "kind": "sizeChange", "at": 3000, "mode": "800x600p60" } ])"),
         c.inputType, SOURCE_TYPE_VIDEO);
    const int size = PrepareVideo();
    ASSERT_EQ(size, 640 * 480 * 3 + 32);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    std::vector<uint8_t> block(static_cast<size_t>(size));
    int status = 0, info = 0, result = 0;
    // Blocks of the old size until the source changes, then -11 with the
    // size-changed bit, and -11 again until the format is read anew.
    for (int n = 0; n < 1000 && (result = Read(block, &status, &info)) == size; ++n)
        ExpectBlock(c, Video("640x480p60", false), block, info, false);
    ASSERT_EQ(result, ERR_BLOCK_SIZE_CHANGED);
    EXPECT_NE(status & CAPTURE_STATUS_SIZE_CHANGED, 0u);
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, size, block.data(), &status, &info), ERR_BLOCK_SIZE_CHANGED);
    // While the size change is flagged, a new start still reports ERR_CAPTURE_ALREADY_STARTED. The
    // capture must be stopped before the format is read again.
    EXPECT_EQ(TRVAPI_Capture_Start(handle), ERR_CAPTURE_ALREADY_STARTED);
    EXPECT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), ERR_CAPTURE_ALREADY_STARTED)
        << "the format is read anew only with the capture stopped";
    ASSERT_EQ(TRVAPI_Capture_Stop(handle), 0);

    const int newSize = PrepareVideo();
    // 800*600*3+32 = 1440032 bytes. The new block size comes only from a fresh PrepareVideo after
    // the stop.
    ASSERT_EQ(newSize, 800 * 600 * 3 + 32);
    block.assign(static_cast<size_t>(newSize), 0);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    ASSERT_EQ(Read(block, &status, &info), newSize);
    ExpectBlock(c, Video("800x600p60", false), block, info, false);
    EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0);
}

TEST_F(VideoCapture, InterlacedInputOverTwoCardsIsRefused)
{
    const InputCase& c = kInputs[5];
    Open(BenchJson(c, "1920x1080i60"), c.inputType, SOURCE_TYPE_VIDEO);
    PrepareVideo();
    // With the format prepared, an interlaced mode over a two-card array is refused at the start
    // with ERR_INTERLACE_CARD_ARRAY.
    EXPECT_EQ(TRVAPI_Capture_Start(handle), ERR_INTERLACE_CARD_ARRAY);
}

TEST_F(VideoCapture, RefusalsKeepTheirOrderAndReportTheStatus)
{
    const InputCase& c = kInputs[2];
    Open(BenchJson(c, "640x480p60"), c.inputType, SOURCE_TYPE_VIDEO);
    // Each refusal is checked in turn: a start before any format update, a read before the start,
    // then a read with the wrong length.
    EXPECT_EQ(TRVAPI_Capture_Start(handle), ERR_BLOCK_SIZE_CHANGED) << "before the first format update";
    const int size = PrepareVideo();
    // The buffer holds size+4 bytes, so the size+4 read is refused for its length, not for lack of
    // room.
    std::vector<uint8_t> block(static_cast<size_t>(size) + 4);
    int status = -1, info = 0;
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, size, block.data(), &status, &info), ERR_CAPTURE_NOT_STARTED);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, size + 4, block.data(), &status, &info), ERR_INVALID_PARAMETER);
    // Status was -1 before the call. After the refused read it holds the current status, and the
    // no-block bit is clear.
    EXPECT_EQ(status & static_cast<int>(CAPTURE_STATUS_NO_BLOCK), 0) << "the current status, no more";
    // The format is fixed while video runs.
    EXPECT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), ERR_CAPTURE_ALREADY_STARTED);
    EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0);
}

TEST_F(VideoCapture, SingleBlockModeGivesOneBlockPerStart)
{
    const InputCase& c = kInputs[0];
    Open(BenchJson(c, "640x480p60"), c.inputType, SOURCE_TYPE_VIDEO);
    // With the capture mode set to 3, each start gives one block. The next read in the same start
    // returns ERR_NO_MORE_FRAMES, and the second round shows that a new start gives another block.
    Set(PROP_CAPTURE_MODE, 3);
    const int size = PrepareVideo();
    std::vector<uint8_t> block(static_cast<size_t>(size));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
        int status = 0, info = 0;
        ASSERT_EQ(Read(block, &status, &info), size) << round;
        ExpectBlock(c, Video("640x480p60", false), block, info, false);
        EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, size, block.data(), &status, &info), ERR_NO_MORE_FRAMES);
        ASSERT_EQ(TRVAPI_Capture_Stop(handle), 0);
    }
}

TEST_F(VideoCapture, DualLinkStartIsRefusedAboveTwiceTheMeasuredClock)
{
    const InputCase& c = kInputs[4];
    // 82,600,000 is refused with ERR_PIXEL_CLOCK_EXCEEDED and 82,500,000 is accepted, so the limit
    // itself still starts. Each clock gets a fresh bench through TearDown and SetUp.
    for (const int clock : {82'600'000, 82'500'000}) {
        SCOPED_TRACE(clock);
        Open(BenchJson(
                 c, "640x480p60",
                 R"(, "faults": [ { "kind": "overClock", "at": 0, "pixelClock": )" + std::to_string(clock) + " } ]"),
             c.inputType, SOURCE_TYPE_VIDEO);
        PrepareVideo();
        EXPECT_EQ(TRVAPI_Capture_Start(handle), clock > 82'500'000 ? ERR_PIXEL_CLOCK_EXCEEDED : 0);
        TearDown();
        SetUp();
    }
}

// The receiver map must match the transmitter's for the picture to come
// through: a built-in map chosen by mode, and the same map built cell by cell.
TEST_F(VideoCapture, LvdsMapsChosenOrBuiltMatchTheTransmitter)
{
    const InputCase& c = kInputs[3];
    for (const bool custom : {false, true}) {
        SCOPED_TRACE(custom);
        Open(BenchJson(c, "640x480p60", R"(, "lvdsMap": "jeita8")"), c.inputType, SOURCE_TYPE_VIDEO);
        if (custom) {
            // The custom path first updates the map group to load its current values. It then
            // writes each used cell to PROP_LVDS_PIN_MAP + 10*(cell/7) + cell%7, so cell 9 goes to
            // offset 12: seven cells per row, with rows 10 ids apart.
            ASSERT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_LVDS_MAP), 0);
            const sim::LvdsCellMap map = *sim::LvdsMapByName("jeita8");
            for (int cell = 0; cell < 35; ++cell)
                if (map[static_cast<size_t>(cell)] != LVDS_CELL_UNUSED)
                    Set(PROP_LVDS_PIN_MAP + 10 * (cell / 7) + cell % 7, map[static_cast<size_t>(cell)]);
            Set(PROP_LVDS_COLOR_DEPTH, 8);
            Set(PROP_LVDS_MAP_MODE, LVDS_MAP_CUSTOM);
        } else {
            Set(PROP_LVDS_MAP_MODE, LVDS_MAP_JEITA_8);
        }
        // The bench sets depth 10, and the new map takes effect only at the commit.
        EXPECT_EQ(Get(PROP_LINK_BITS_PER_COLOR), 10) << "until the commit";
        ASSERT_EQ(TRVAPI_Property_Commit(handle, PROP_GROUP_LVDS_MAP), 0);
        EXPECT_EQ(Get(PROP_LINK_BITS_PER_COLOR), 8);
        std::vector<uint8_t> block(static_cast<size_t>(PrepareVideo()));
        ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
        int status = 0, info = 0;
        ASSERT_EQ(Read(block, &status, &info), static_cast<int>(block.size()));
        sim::VideoSettings v = Video("640x480p60", true);
        v.lvdsMap = "jeita8";
        // size-28 is the single card's trailer start (size-32) plus 4, where its frame word sits.
        const uint32_t frame = Word(block.data() + block.size() - 28);
        sim::CardReadout whole = Share(v, PIXEL_FORMAT_RGB24, frame, 0, 1, sim::ArraySplit::Pixels, true);
        // The expected receiver is built for 8 bits to match the committed map, not the bench's
        // 10.
        whole.receiver = ReceiverFor("jeita8", 8);
        std::vector<uint8_t> expected(sim::PayloadBytes(whole));
        sim::GeneratePayload(whole, expected.data());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin()));
        TearDown();
        SetUp();
    }
}

// The default bench's LVDS array read with the map the console opens with
// (its "VESA 8 Bit/Chn" preset): a second of frames holds the pattern's own
// 8-bit values, the bars at full value less their texture, not the low bits
// of a deeper signal.
TEST_F(VideoCapture, TheDefaultBenchsLvdsArrayComesThroughTheConsolesDefaultMap)
{
    UseBench("");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    int card = -1, type = 0;
    // Takes the last card of type CARD_TYPE_LVDS_ARRAY2, then its last D2LVDS input, and opens
    // source 0 of it.
    for (int i = 0; TRVAPI_Device_Enum(i, &type) == 0; ++i)
        if (type == CARD_TYPE_LVDS_ARRAY2)
            card = i;
    ASSERT_GE(card, 0);
    int input = -1;
    for (int i = 0; TRVAPI_Device_EnumInputs(card, i, &type) == 0; ++i)
        if (type == INPUT_TYPE_D2LVDS)  // two cards, single pixels: the bench's split
            input = i;
    ASSERT_GE(input, 0);
    ASSERT_EQ(TRVAPI_Device_GetSourceHandle(card, input, 0, &handle), 1);
    Set(PROP_LVDS_MAP_MODE, LVDS_MAP_VESA_8);
    ASSERT_EQ(TRVAPI_Property_Commit(handle, PROP_GROUP_LVDS_MAP), 0);
    std::vector<uint8_t> block(static_cast<size_t>(PrepareVideo()));
    // Two cards share one 1080p RGB24 picture, and each adds a 32-byte trailer: 6220800 + 64 =
    // 6220864.
    ASSERT_EQ(block.size(), size_t(1920 * 1080 * 3 + 2 * 32));
    sim::VideoSettings v = Video("1920x1080p60", false);  // 8 bits, the pattern's own values
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    uint32_t first = 0, frame = 0;
    int blocks = 0;
    do {
        int status = 0, info = 0;
        ASSERT_EQ(Read(block, &status, &info), static_cast<int>(block.size()));
        // The continue jumps to the loop condition with `frame` unchanged, so a torn block is
        // skipped without being counted.
        if (!CardsAgree(block, 2))
            continue;  // the cards latched on either side of a frame's end
        // size-64+4 is card 0's frame word.
        frame = Word(block.data() + block.size() - 64 + 4);
        first = blocks++ == 0 ? frame : first;
        sim::CardReadout whole = Share(v, PIXEL_FORMAT_RGB24, frame, 0, 1, sim::ArraySplit::Pixels, false);
        std::vector<uint8_t> expected(sim::PayloadBytes(whole));
        sim::GeneratePayload(whole, expected.data());
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), block.begin())) << "frame " << frame;
    } while (frame - first < 60);
    // Line 0 of the white bar, wherever the motion has taken it: 255, 254, 253.
    bool white = false;
    for (size_t x = 0; x < 1920 && !white; ++x)
        white = block[3 * x] == 255 && block[3 * x + 1] == 254 && block[3 * x + 2] == 253;
    EXPECT_TRUE(white);
}

TEST_F(VideoCapture, AHaltedFrameStoreWithoutAFrameGivesHalted)
{
    const InputCase& c = kInputs[0];
    // The fault fills the frame store from the start. The first read is halted without a block,
    // and the no-block bit stays clear.
    Open(BenchJson(c, "640x480p60", R"(, "faults": [ { "kind": "storeFull", "at": 0 } ])"), c.inputType,
         SOURCE_TYPE_VIDEO);
    std::vector<uint8_t> block(static_cast<size_t>(PrepareVideo()));
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    int status = 0, info = 0;
    EXPECT_EQ(Read(block, &status, &info), ERR_CAPTURE_HALTED);
    const unsigned bits = static_cast<unsigned>(status);
    EXPECT_EQ(bits & (CAPTURE_STATUS_HALTED | CAPTURE_STATUS_BUFFER_FULL | CAPTURE_STATUS_NO_BLOCK),
              CAPTURE_STATUS_HALTED | CAPTURE_STATUS_BUFFER_FULL);
}

TEST_F(VideoCapture, InputControlsOfAnArrayReachEveryCard)
{
    const InputCase& c = kInputs[6];
    Open(BenchJson(c, "640x480p60"), c.inputType, SOURCE_TYPE_VIDEO);
    // Reads bit `bit` of the word at 0x14 in the input model of card `card`.
    const auto controlBit = [&](size_t card, int bit) { return (bench_->card(card).vidIn().read32(0x14) >> bit) & 1; };
    // Each value is set and then read back from both cards. Going from 1 to 0 shows that each card
    // follows every change, not just the first.
    for (const int value : {1, 0}) {
        Set(PROP_LVDS_CONTROL_BIT6, value);
        Set(PROP_LVDS_CONTROL_BIT5, value);
        for (size_t card = 0; card < 2; ++card) {
            EXPECT_EQ(controlBit(card, 6), static_cast<uint32_t>(value)) << card;
            EXPECT_EQ(controlBit(card, 5), static_cast<uint32_t>(value)) << card;
        }
    }
    int two = 2;
    // These controls take 0 or 1. A value of 2 is refused.
    EXPECT_EQ(TRVAPI_Property_Set(handle, PROP_LVDS_CONTROL_BIT6, 4, &two), ERR_INVALID_PARAMETER);
}

}  // namespace

}  // namespace trv::dev
