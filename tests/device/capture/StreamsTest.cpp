// Audio and link-event blocks and the hot-plug line through the exported
// API on model cards.
#include "tests/device/capture/CaptureApiFixture.h"

#include "device/connection/CaptureBlock.h"
#include "sim/core/VidInBlock.h"
#include "sim/source/AudioTones.h"
#include "sim/source/LinkEvents.h"

namespace trv::dev {

using namespace capturetest;

namespace {

// The HDMI input carries eight audio channels and an event of code 131 with six data bytes, set to
// start at 0 and repeat every 5. The DVI input is configured too, so the hot-plug test can open a
// second input that drives its own line.
const char* kHdmiBench = R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
    "inputs": { "hdmi": { "mode": "640x480p60", "audioChannels": 8,
                          "events": [ { "code": 131, "at": 0, "every": 5, "data": [1, 2, 3, 4, 5, 6] } ] },
                "dvi": { "mode": "640x480p60" } } } ] })";

// Opens the first source of `sourceType` on the first input of `inputType` on `card`, and returns
// what TRVAPI_Device_GetSourceHandle returns (the tests expect 1). It returns -1 when no input and
// source match. Unlike CaptureApi::Open it writes into the caller's handle, so a second source of
// the same card can be held next to the fixture's `handle`.
int FindSource(int card, int inputType, int sourceType, void** handle)
{
    int type = 0;
    for (int input = 0; TRVAPI_Device_EnumInputs(card, input, &type) == 0; ++input) {
        int kind = 0;
        // The type check sits in the loop condition, so an input of another type ends the inner
        // loop at once and none of its sources is enumerated.
        for (int source = 0; type == inputType && TRVAPI_Device_EnumSources(card, input, source, &kind) == 0; ++source)
            if (kind == sourceType)
                return TRVAPI_Device_GetSourceHandle(card, input, source, handle);
    }
    return -1;
}

using Streams = CaptureApi;

TEST_F(Streams, AudioBlocksCarryTheModelsTonesWhileVideoRuns)
{
    Open(kHdmiBench, INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO);
    void* audio = nullptr;
    ASSERT_EQ(FindSource(0, INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO, &audio), 1);
    // An audio source starts only after its format group has been committed and updated. Until
    // then the start reports ERR_BLOCK_SIZE_CHANGED.
    EXPECT_EQ(TRVAPI_Capture_Start(audio), ERR_BLOCK_SIZE_CHANGED) << "before the channel group";
    ASSERT_EQ(TRVAPI_Property_Commit(audio, PROP_GROUP_FORMAT), 0);
    ASSERT_EQ(TRVAPI_Property_Update(audio, PROP_GROUP_FORMAT), 0);
    // With eight channels there are 1024*8+8 = 8200 units, the same rule as the seven-channel case
    // at the end of the file. The block takes 16 bytes per unit, 131200 bytes, and the first-block
    // masking below treats it as sixteen parts of 8200 bytes.
    EXPECT_EQ(Get(PROP_AUDIO_BLOCK_UNITS, audio), 8200);
    const int size = Get(PROP_BLOCK_SIZE, audio);
    ASSERT_EQ(size, 131200);
    ASSERT_EQ(TRVAPI_Capture_Start(audio), 0);
    // A running audio capture fixes its format just as video does, so a format update is refused
    // until the stop.
    EXPECT_EQ(TRVAPI_Property_Update(audio, PROP_GROUP_FORMAT), ERR_CAPTURE_ALREADY_STARTED);

    std::vector<uint8_t> sound(static_cast<size_t>(size));
    int status = -1, info = -1;
    // No video capture on the card: nothing comes.
    EXPECT_EQ(TRVAPI_Capture_GetBlock(audio, size, sound.data(), &status, &info), 0);

    // The video source is prepared and started only now, after the empty audio read above. Audio
    // blocks come only once video runs on the card.
    std::vector<uint8_t> picture(static_cast<size_t>(PrepareVideo()));
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    sim::AudioSettings tones;
    tones.channels = 8;
    int blocks = 0;
    // After each empty audio read the loop does one video read and moves model time on by 1 ms, so
    // both streams advance together. It ends after two audio blocks or 5000 tries.
    for (int i = 0; i < 5000 && blocks < 2; ++i) {
        const int r = TRVAPI_Capture_GetBlock(audio, size, sound.data(), &status, &info);
        ASSERT_GE(r, 0);
        if (r == 0) {
            ASSERT_GE(TRVAPI_Capture_GetBlock(handle, static_cast<int>(picture.size()), picture.data(), &status, &info),
                      0);
            manual_.advance(std::chrono::milliseconds(1));
            continue;
        }
        ASSERT_EQ(r, size);
        std::vector<uint8_t> expected(sound.size());
        if (blocks == 0) {
            // The expected first block is generated from position 0. The loop below then clears
            // bytes 0 to 2 of each of its first 2050 words (8200 bytes) and keeps only the high
            // nibble of byte 3.
            sim::GenerateAudioBlock(tones, 0xFF, 0, expected.data(), expected.size());
            // The first block after a start keeps only the channel bits of
            // its first sixteenth.
            for (size_t w = 0; w < 8200 / 4; ++w)
                expected[4 * w] = expected[4 * w + 1] = expected[4 * w + 2] = 0, expected[4 * w + 3] &= 0xF0;
            // The first block after a start reports position 0 in info.
            EXPECT_EQ(info, 0);
        } else {
            // Each later block is generated from the position the card reports in info. The same
            // position also appears in the block's first word, shifted right by 14.
            sim::GenerateAudioBlock(tones, 0xFF, static_cast<uint64_t>(info), expected.data(), expected.size());
            EXPECT_EQ(Word(sound.data()) >> 14, static_cast<uint32_t>(info));
        }
        EXPECT_TRUE(sound == expected) << "audio block " << blocks;
        ++blocks;
    }
    EXPECT_EQ(blocks, 2);
    // A waiting audio block goes first: the video read steps aside.
    manual_.advance(std::chrono::milliseconds(300));
    // After 300 ms audio blocks are waiting, so this video read returns 0 with CAPTURE_STATUS_BUSY
    // set instead of a picture.
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, static_cast<int>(picture.size()), picture.data(), &status, &info), 0);
    EXPECT_NE(static_cast<unsigned>(status) & CAPTURE_STATUS_BUSY, 0u);
    EXPECT_EQ(TRVAPI_Capture_Stop(audio), 0);
    EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0);
    // The fixture's TearDown releases only `handle`, so the audio handle is released here.
    TRVAPI_Device_ReleaseSourceHandle(&audio);
}

TEST_F(Streams, EventBlocksHoldWholeRecordsOfTheModel)
{
    Open(kHdmiBench, INPUT_TYPE_HDMI, SOURCE_TYPE_EVENT_LOG);
    std::vector<uint8_t> block(512);
    int status = -1, info = -1;
    // Reading before the start is refused with ERR_CAPTURE_NOT_STARTED. Starting twice reports
    // ERR_CAPTURE_ALREADY_STARTED.
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, 512, block.data(), &status, &info), ERR_CAPTURE_NOT_STARTED);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    EXPECT_EQ(TRVAPI_Capture_Start(handle), ERR_CAPTURE_ALREADY_STARTED);
    // A 511-byte buffer is refused with ERR_INVALID_PARAMETER, while 512 is accepted below.
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, 511, block.data(), &status, &info), ERR_INVALID_PARAMETER);
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
    int records = 0;
    for (int i = 0; i < 200 && records < 20; ++i) {
        manual_.advance(std::chrono::milliseconds(7));
        // The buffer is filled with 0xEE before each read. Then the zero check after the records
        // shows that the card clears the unused tail, not that the bytes were zero already.
        std::fill(block.begin(), block.end(), 0xEE);
        const int r = TRVAPI_Capture_GetBlock(handle, 512, block.data(), &status, &info);
        if (r == ERR_CAPTURE_HALTED) {
            // The test clock ran ahead of the reads; the overflow is checked
            // on its own below.
            ASSERT_EQ(TRVAPI_Capture_Stop(handle), 0);
            ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
            continue;
        }
        ASSERT_GE(r, 0);
        ASSERT_EQ(r % 4, 0);
        for (int at = r; at < 512; ++at)
            ASSERT_EQ(block[static_cast<size_t>(at)], 0) << "bytes after the records are zero";
        if (r == 0)
            continue;
        // Info repeats the low 18 bits of the block's first record header.
        EXPECT_EQ(static_cast<uint32_t>(info), Word(block.data()) & 0x3FFFF);
        // The top byte of each header is its code, and bits 18 to 23 give its length in bytes,
        // header included. A length of 10 takes (10+3)/4 = 3 words. A code 0x44 record is the
        // header alone. A code 131 record must equal the model's words for the configured data,
        // stamped with the header's low 18 bits. Records of any other code are checked for length
        // only.
        for (int at = 0; at < r;) {
            const uint32_t header = Word(block.data() + at);
            const uint8_t code = static_cast<uint8_t>(header >> 24);
            std::vector<uint32_t> expected;
            if (code == 0x44)
                expected = {header};
            else if (code == 131)
                expected = sim::EventWords(131, data, header & 0x3FFFF);
            else
                expected.assign((((header >> 18) & 0x3F) + 3) / 4, 0);
            // The length counts the bytes with the header; records fill whole words.
            ASSERT_EQ((((header >> 18) & 0x3F) + 3) / 4, expected.size()) << "record length at " << at;
            ASSERT_LE(at + 4 * static_cast<int>(expected.size()), r) << "whole records only";
            const bool known = code == 0x44 || code == 131;
            for (size_t w = 0; known && w < expected.size(); ++w)
                EXPECT_EQ(Word(block.data() + at + 4 * static_cast<int>(w)), expected[w]) << at;
            at += 4 * static_cast<int>(expected.size());
            // Only code 131 records count toward the 20 the loop waits for.
            records += code == 131 ? 1 : 0;
        }
    }
    EXPECT_GE(records, 20);
    EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0);
}

// The card stamps events in ticks of 0.256 ms: the default bench's HDMI
// source sends its AVI InfoFrame once a second, 3906 ticks apart.
TEST_F(Streams, TheDefaultBenchsAviInfoFramesAre3906TicksApart)
{
    UseBench("");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    // Takes the first HDMI-DVI card of the default bench. The loop stops as soon as `handle` is
    // set.
    for (int card = 0, type = 0; !handle && TRVAPI_Device_Enum(card, &type) == 0; ++card)
        if (type == DEVICE_TYPE_HDMI_DVI)
            ASSERT_EQ(FindSource(card, INPUT_TYPE_HDMI, SOURCE_TYPE_EVENT_LOG, &handle), 1);
    ASSERT_TRUE(handle);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    std::vector<uint8_t> block(512);
    std::vector<uint32_t> times;
    for (int step = 0; step < 100; ++step) {
        manual_.advance(std::chrono::milliseconds(100));
        int status = 0, info = 0;
        const int n = TRVAPI_Capture_GetBlock(handle, 512, block.data(), &status, &info);
        ASSERT_GE(n, 0);
        EXPECT_EQ(status, 0);
        for (int at = 0; at < n;) {
            const uint32_t header = Word(block.data() + at);
            if (header >> 24 == 130)
                times.push_back(header & 0x3FFFF);
            // Records that are not code 130 are skipped by their length, rounded up to whole
            // words.
            at += 4 * static_cast<int>((((header >> 18) & 0x3F) + 3) / 4);
        }
    }
    ASSERT_GE(times.size(), 9u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ((times[i] - times[i - 1]) & 0x3FFFF, 3906u) << i;
    EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0);
}

TEST_F(Streams, HotPlugPulseHoldsTheLineLowForTheRequestedTime)
{
    Open(kHdmiBench, INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO);
    void* dvi = nullptr;
    // A duration of 0 or 501 is refused. The test accepts 120 and, on the DVI input, 1.
    EXPECT_EQ(TRVAPI_HPD_Pulse(handle, 0), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TRVAPI_HPD_Pulse(handle, 501), ERR_INVALID_PARAMETER);
    // A reference to card 0's input model, which records every hot-plug edge with its line, level
    // and time in nanoseconds.
    auto& edges = bench_->card(0).vidIn().hotPlugEdges();
    const size_t before = edges.size();
    ASSERT_EQ(TRVAPI_HPD_Pulse(handle, 120), 0);
    // One pulse adds exactly two edges, low then high, on the HDMI line. The second edge comes at
    // least 120 ms (120,000,000 ns) after the first.
    ASSERT_EQ(edges.size(), before + 2);
    EXPECT_EQ(edges[before].line, sim::HotPlugLine::Hdmi);
    EXPECT_TRUE(edges[before].low);
    EXPECT_FALSE(edges[before + 1].low);
    EXPECT_GE(edges[before + 1].timeNs - edges[before].timeNs, 120'000'000);
    EXPECT_EQ(TRVAPI_HPD_Low(handle), 0);
    EXPECT_TRUE(bench_->card(0).vidIn().hotPlugLow(sim::HotPlugLine::Hdmi));
    EXPECT_EQ(TRVAPI_HPD_High(handle), 0);
    EXPECT_FALSE(bench_->card(0).vidIn().hotPlugLow(sim::HotPlugLine::Hdmi));
    // The DVI input drives its own line.
    TRVAPI_Device_ReleaseSourceHandle(&handle);
    // The DVI handle is opened after the HDMI one is released. The same `edges` list records both
    // lines, because both inputs belong to card 0.
    ASSERT_EQ(FindSource(0, INPUT_TYPE_DVI, SOURCE_TYPE_VIDEO, &dvi), 1);
    ASSERT_EQ(TRVAPI_HPD_Pulse(dvi, 1), 0);
    EXPECT_EQ(edges.back().line, sim::HotPlugLine::Dvi);
    TRVAPI_Device_ReleaseSourceHandle(&dvi);
}

TEST_F(Streams, HotPlugIsNotOfferedOnDisplayPortAndLvds)
{
    const char* kinds[][2] = {{"displayport", "D001F0201"}, {"lvds", "L001F0301"}};
    const int inputs[] = {INPUT_TYPE_DP, INPUT_TYPE_SLVDS};
    for (int k = 0; k < 2; ++k) {
        // Each kind gets a one-card bench with no inputs configured. TearDown and SetUp between
        // kinds release the handle and uninitialize the API, so the next Open starts on a fresh
        // bench.
        Open(std::string(R"({ "cards": [ { "model": ")") + kinds[k][0] + R"(", "serial": ")" + kinds[k][1] +
                 R"(" } ] })",
             inputs[k], SOURCE_TYPE_VIDEO);
        EXPECT_EQ(TRVAPI_HPD_Pulse(handle, 10), ERR_NOT_SUPPORTED);
        EXPECT_EQ(TRVAPI_HPD_Low(handle), ERR_NOT_SUPPORTED);
        EXPECT_EQ(TRVAPI_HPD_High(handle), ERR_NOT_SUPPORTED);
        TearDown();
        SetUp();
    }
}

TEST_F(Streams, FifoOverflowDeliversTheRestThenHaltsUntilTheNextStart)
{
    // An event at every step, with 500 ms of model time before the first read, fills the event
    // FIFO past its capacity before anything is read.
    Open(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "640x480p60",
           "events": [ { "code": 131, "at": 0, "every": 1, "data": [1, 2, 3, 4, 5, 6] } ] } } } ] })",
         INPUT_TYPE_HDMI, SOURCE_TYPE_EVENT_LOG);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    manual_.advance(std::chrono::milliseconds(500));
    std::vector<uint8_t> block(512);
    const int overflowBits = static_cast<int>(CAPTURE_STATUS_HALTED | CAPTURE_STATUS_BUFFER_FULL);
    int status = 0, info = 0, result = 0, delivered = 0;
    // Reads go on until one returns a negative result. Every read reports exactly halted plus
    // buffer full, including the reads that still deliver records.
    for (int i = 0; i < 10 && result >= 0; ++i) {
        result = TRVAPI_Capture_GetBlock(handle, 512, block.data(), &status, &info);
        EXPECT_EQ(status, overflowBits) << i;
        delivered += result > 0 ? result : 0;
    }
    EXPECT_GT(delivered, 0) << "the records held are still delivered";
    EXPECT_EQ(result, ERR_CAPTURE_HALTED);
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, 512, block.data(), &status, &info), ERR_CAPTURE_HALTED);
    // Only a stop and a new start clear the halt: the next read succeeds with status 0.
    ASSERT_EQ(TRVAPI_Capture_Stop(handle), 0);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    EXPECT_GE(TRVAPI_Capture_GetBlock(handle, 512, block.data(), &status, &info), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(Streams, ChangedChannelsAskForANewBlockSize)
{
    Open(kHdmiBench, INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO);
    ASSERT_EQ(TRVAPI_Property_Commit(handle, PROP_GROUP_FORMAT), 0);
    ASSERT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), 0);
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    std::vector<uint8_t> sound(131200);
    int status = 0, info = 0;
    // Turning off channel 3 and committing while audio runs changes nothing yet. The running
    // capture keeps its 131200-byte blocks until it is stopped.
    Set(PROP_AUDIO_CHANNEL_ENABLE + 3, 0);
    ASSERT_EQ(TRVAPI_Property_Commit(handle, PROP_GROUP_FORMAT), 0);
    EXPECT_EQ(TRVAPI_Capture_GetBlock(handle, 131200, sound.data(), &status, &info), 0)
        << "no video runs: nothing to say yet";
    ASSERT_EQ(TRVAPI_Capture_Stop(handle), 0);
    // After the stop, the start is refused until the format group is updated with the new channel
    // set.
    EXPECT_EQ(TRVAPI_Capture_Start(handle), ERR_BLOCK_SIZE_CHANGED);
    ASSERT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), 0);
    // Seven channels give 1024*7+8 = 7176 units, and the block is 16*7176 = 114816 bytes.
    EXPECT_EQ(Get(PROP_AUDIO_BLOCK_UNITS), 1024 * 7 + 8);
    EXPECT_EQ(Get(PROP_BLOCK_SIZE), 16 * (1024 * 7 + 8));
    EXPECT_EQ(TRVAPI_Capture_Start(handle), 0);
}

}  // namespace

}  // namespace trv::dev
