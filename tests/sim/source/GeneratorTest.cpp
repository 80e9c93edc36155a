#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "device/kernels/StreamMerge.h"
#include "sim/source/AudioTones.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/FrameCache.h"
#include "sim/source/LinkEvents.h"
#include "sim/source/TestPatternGen.h"

// The library's own classes drive the model and put its streams back together.
using namespace trv::dev;

namespace {

sim::VideoSettings Video(const char* mode, sim::ColorFormat color = sim::ColorFormat::Rgb, int depth = 8)
{
    sim::VideoSettings v;
    v.mode = *sim::FindVideoMode(mode);
    v.color = color;
    v.depth = depth;
    return v;
}

sim::CardReadout Whole(const sim::VideoSettings& v, int format, uint32_t frame, int cards = 1, int card = 0)
{
    sim::CardReadout r;
    r.video = v;
    r.frame = frame;
    r.pixelFormat = format;
    r.cards = cards;
    r.card = card;
    r.width = sim::CardWidth(v.mode.hActive, cards);
    r.lines = v.mode.interlaced ? v.mode.vActive : v.mode.frameLines();
    return r;
}

TEST(Generator, FramesMoveAndStayWithinTheDepth)
{
    for (int depth : {6, 8, 10, 12}) {
        for (auto pattern : {sim::TestPattern::Bars, sim::TestPattern::Ramp}) {
            sim::VideoSettings v = Video("640x480p60", sim::ColorFormat::Rgb, depth);
            v.pattern = pattern;
            int differing = 0;
            for (uint32_t y = 0; y < 480; y += 7) {
                for (uint32_t x = 0; x < 640; x += 5) {
                    const sim::Pixel12 p = sim::SourcePixel(v, 3, x, y);
                    for (uint16_t c : p.c)
                        ASSERT_LT(c, 1u << depth);
                    differing += !(p == sim::SourcePixel(v, 4, x, y));
                    // The picture moves left by motion pixels per frame.
                    ASSERT_EQ(p, sim::SourcePixel(v, 4, (x + 640 - 8) % 640, y));
                }
            }
            EXPECT_GT(differing, 100) << "depth " << depth;
        }
    }
}

TEST(Generator, ChromaIsSharedByPixelPairsOnlyIn422)
{
    const sim::VideoSettings v422 = Video("640x480p60", sim::ColorFormat::YCbCr422);
    const sim::VideoSettings v444 = Video("640x480p60", sim::ColorFormat::YCbCr444);
    int lumaDiffers = 0, chroma444Differs = 0;
    for (uint32_t x = 0; x < 640; x += 2) {
        const sim::Pixel12 even = sim::SourcePixel(v422, 1, x, 10), odd = sim::SourcePixel(v422, 1, x + 1, 10);
        EXPECT_EQ(even.c[0], odd.c[0]);
        EXPECT_EQ(even.c[2], odd.c[2]);
        lumaDiffers += even.c[1] != odd.c[1];
        chroma444Differs += sim::SourcePixel(v444, 1, x, 10).c[0] != sim::SourcePixel(v444, 1, x + 1, 10).c[0];
    }
    EXPECT_GT(lumaDiffers, 100);
    EXPECT_GT(chroma444Differs, 100);
}

TEST(Generator, PixelFormatsLayOutTheComponents)
{
    sim::Pixel12 p;
    p.c[0] = 0xABC, p.c[1] = 0x123, p.c[2] = 0x456;
    struct Case {
        int format;
        std::vector<uint8_t> even;
    } cases[] = {
        {1, {0xAB, 0x12, 0x45}},
        {2, {0x45, 0x12, 0xAB}},
        {3, {0xAB, 0x12, 0x45, 0}},
        {5, {0xC0, 0xAB, 0x30, 0x12, 0x60, 0x45}},
        {10, {0x60, 0x45, 0x30, 0x12, 0xC0, 0xAB, 0, 0}},
        {16, {0xAB, 0x12, 0x45, 0x13}},  // 10-bit 0x2AF, 0x048, 0x115: low bits 3, 0, 1 in byte 3
        {15, {0x45, 0x12, 0xAB, 0x31}},
        {17, {0x12}},
        {22, {0x45, 0x12}},  // Cb on an even pixel
        {30, {0x30, 0x12, 0x60, 0x45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(sim::BytesPerPixel(c.format), int(c.even.size()));
        std::vector<uint8_t> out(c.even.size());
        sim::PackPixel(c.format, p, 2, out.data());
        EXPECT_EQ(out, c.even);
    }
    uint8_t pair[2];
    sim::PackPixel(22, p, 3, pair);
    EXPECT_EQ(pair[0], 0xAB) << "Cr on an odd pixel";
    EXPECT_EQ(sim::PixelFormatFromControl(0x200 | 0x400 | 0x00E), 10);
    EXPECT_EQ(sim::PixelFormatFromControl(0x040), 1);
}

// The fast path must give exactly the bytes of the pixel-by-pixel one.
TEST(Generator, CachedReadsEqualThePixelByPixelReads)
{
    struct Case {
        const char* what;
        sim::CardReadout r;
    };
    std::vector<Case> cases;
    cases.push_back({"RGB24", Whole(Video("640x480p60"), 1, 0)});
    sim::CardReadout crop = Whole(Video("1280x720p60", sim::ColorFormat::YCbCr422, 10), 22, 0);
    crop.x0 = 100, crop.y0 = 33, crop.width = 640, crop.lines = 200;
    cases.push_back({"cropped 4:2:2 pairs", crop});
    sim::CardReadout field = Whole(Video("1920x1080i60"), 5, 0);
    field.field = 1;
    field.lines /= 2;  // one field's lines
    cases.push_back({"second field RGB48", field});
    sim::CardReadout lvds = Whole(Video("1920x1200p60", sim::ColorFormat::Rgb, 10), 16, 0, 4, 3);
    lvds.lvds = true;
    lvds.receiver = sim::LvdsReceiver::none();
    for (int r = 0; r < 10; ++r)
        lvds.receiver.red[2 + r] = lvds.receiver.green[2 + r] = static_cast<uint8_t>(r * 3);
    cases.push_back({"LVDS card 3 of 4", lvds});
    sim::CardReadout pairs = Whole(Video("1920x1200p60"), 3, 0, 2, 1);
    pairs.split = sim::ArraySplit::Pairs;
    cases.push_back({"pairs card 1 of 2", pairs});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both paths build each row on its own, so the readout's last rows
        // prove what the whole readout would: every shift along the line,
        // a start row other than 0, and the last row, past which the copy
        // must not look ahead.
        constexpr uint32_t kRows = 3;
        c.r.y0 += c.r.lines - kRows;
        c.r.lines = kRows;
        sim::FrameCache cache;
        const std::pair<uint32_t, int> frames[] = {{0, 8}, {1, 8}, {301, 8}, {1, 3}};  // 3: not cached
        for (auto [frame, motion] : frames) {
            {
                c.r.frame = frame;
                c.r.video.motion = motion;
                const std::vector<uint8_t> expected = sim::ExpectedDmaRead(c.r);
                std::vector<uint8_t> got(expected.size() + 64, 0xEE);
                cache.generate(c.r, got.data(), got.size());
                ASSERT_EQ(std::memcmp(got.data(), expected.data(), sim::PayloadBytes(c.r)), 0) << "frame " << frame;
                EXPECT_TRUE(std::all_of(got.begin() + sim::PayloadBytes(c.r), got.end() - 32,
                                        [](uint8_t b) { return b == 0; }));
                EXPECT_EQ(std::memcmp(got.data() + got.size() - 32, sim::MakeTrailer(c.r).data(), 32), 0);
            }
        }
    }
}

// The cache keeps a line equal to an earlier one once: whole readouts, whose
// lines repeat (bars) or never do (ramp), still give the pixel-by-pixel bytes
// line for line, in every field and at every shift.
TEST(Generator, CachedReadsOfWholeFieldsEqualThePixelByPixelReads)
{
    sim::VideoSettings bars = Video("640x480p60");
    sim::VideoSettings ramp = Video("800x600p60", sim::ColorFormat::Rgb, 10);
    ramp.pattern = sim::TestPattern::Ramp;
    sim::CardReadout second = Whole(Video("720x480i60"), 1, 0);
    second.field = 1;
    second.lines /= 2;
    const std::pair<const char*, sim::CardReadout> cases[] = {
        {"bars", Whole(bars, 1, 0)},
        {"ramp card 2 of 4", Whole(ramp, 16, 0, 4, 2)},
        {"bars second field", second},
    };
    for (auto [what, r] : cases) {
        SCOPED_TRACE(what);
        sim::FrameCache cache;
        for (uint32_t frame : {0u, 1u, 97u}) {
            r.frame = frame;
            const std::vector<uint8_t> expected = sim::ExpectedDmaRead(r);
            std::vector<uint8_t> got(expected.size(), 0xEE);
            cache.generate(r, got.data(), got.size());
            ASSERT_TRUE(got == expected) << "frame " << frame;
        }
    }
}

// What the library's merge kernels make of the cards' streams is the source
// picture as one card would have seen it.
TEST(Generator, MergedArrayStreamsGiveTheWholePicture)
{
    struct Case {
        int cards;
        sim::ArraySplit split;
        uint32_t mergeMode;
    } cases[] = {
        {2, sim::ArraySplit::Pixels, MERGE_MODE_SINGLE},
        {2, sim::ArraySplit::Pairs, MERGE_MODE_PAIRS},
        {4, sim::ArraySplit::Pixels, MERGE_MODE_SINGLE},
        {4, sim::ArraySplit::Pairs, MERGE_MODE_PAIRS},
    };
    const sim::VideoSettings v = Video("1024x768p60", sim::ColorFormat::Rgb, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cards) + (c.split == sim::ArraySplit::Pairs ? " pairs" : " pixels"));
        std::vector<std::vector<uint8_t>> streams;
        for (int card = 0; card < c.cards; ++card) {
            sim::CardReadout r = Whole(v, 5, 11, c.cards, card);
            r.split = c.split;
            streams.push_back(std::vector<uint8_t>(sim::PayloadBytes(r)));
            sim::GeneratePayload(r, streams.back().data());
        }
        const sim::CardReadout whole = Whole(v, 5, 11);
        std::vector<uint8_t> expected(sim::PayloadBytes(whole)), merged(expected.size());
        sim::GeneratePayload(whole, expected.data());
        const int width = int(v.mode.hActive) / c.cards, lines = int(v.mode.vActive);
        const int rc =
            c.cards == 2
                ? MergeTwoStreams(c.mergeMode, 6, streams[0].data(), streams[1].data(), merged.data(), width, lines)
                : MergeFourStreams(c.mergeMode, 6, streams[0].data(), streams[1].data(), streams[2].data(),
                                   streams[3].data(), merged.data(), width, lines);
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(merged == expected);
    }
}

TEST(Generator, LvdsMuxPicksTheTransmittedBits)
{
    sim::Pixel12 p;
    p.c[0] = 0x2A5, p.c[1] = 0x11F, p.c[2] = 0x3C3;  // 10-bit components
    const sim::LvdsCellMap vesa = *sim::LvdsMapByName("vesa10");
    const uint64_t bits = sim::TransmitLvds(vesa, 10, p);
    EXPECT_EQ((bits >> 20) & 1, 1u) << "data enable";
    EXPECT_EQ((bits >> 18) & 3, 0u) << "sync inactive";
    // A receiver set up as the library does for the same map returns the
    // components at the top of 12 bits.
    sim::LvdsReceiver rx = sim::LvdsReceiver::none();
    for (int c = 0; c < 35; ++c) {
        const int code = vesa[c];
        if (code >= 16 && code < 64) {
            const int r = 12 - 10 + (code & 15);
            std::array<uint8_t, 12>* out[] = {&rx.red, &rx.green, &rx.blue};
            (*out[(code >> 4) - 1])[r] = static_cast<uint8_t>(c);
        }
    }
    EXPECT_EQ(sim::ReceiveLvds(rx, bits), sim::TopAligned(p, 10));
    // The same receiver behind a JEITA transmitter scrambles the bits.
    EXPECT_NE(sim::ReceiveLvds(rx, sim::TransmitLvds(*sim::LvdsMapByName("jeita10"), 10, p)), sim::TopAligned(p, 10));
    EXPECT_EQ(sim::ReceiveLvds(sim::LvdsReceiver::none(), bits), sim::Pixel12{});
}

// Whole pictures go through the composed path; the lane-level pair above is
// its reference, for every map, depth and any mux setting (outputs that pick
// sync, data enable, unused cells or nothing).
TEST(Generator, LvdsPathEqualsTransmitThenReceive)
{
    std::mt19937 random(7);
    for (const char* name : {"6bit", "jeita8", "jeita10", "vesa8", "vesa10"}) {
        const sim::LvdsCellMap map = *sim::LvdsMapByName(name);
        for (int depth : {6, 8, 10}) {
            for (int setting = 0; setting < 4; ++setting) {
                SCOPED_TRACE(std::string(name) + " depth " + std::to_string(depth) + " setting " +
                             std::to_string(setting));
                sim::LvdsReceiver rx = sim::LvdsReceiver::none();
                for (auto* out : {&rx.red, &rx.green, &rx.blue})
                    for (uint8_t& cell : *out)
                        cell = static_cast<uint8_t>(random() % 36);
                const sim::LvdsPath path(map, depth, rx);
                for (int i = 0; i < 500; ++i) {
                    sim::Pixel12 p;
                    for (uint16_t& c : p.c)
                        c = static_cast<uint16_t>(random() % (1u << depth));
                    ASSERT_EQ(path(p), sim::ReceiveLvds(rx, sim::TransmitLvds(map, depth, p)));
                }
            }
        }
    }
}

TEST(Generator, AudioBlocksCarryTonesPerChannel)
{
    sim::AudioSettings a;
    a.rate = 48000;
    a.channels = 2;
    const uint32_t mask = 0x07;  // channel 2 is enabled but not sent
    const size_t bytes = sim::AudioBlockBytes(mask);
    EXPECT_EQ(bytes, 16u * (3 * 1024 + 8));
    EXPECT_EQ(sim::AudioBlockBytes(0xFF), 131200u);
    std::vector<uint8_t> block(bytes);
    sim::GenerateAudioBlock(a, mask, 5, block.data(), bytes);
    auto word = [&](size_t i) {
        return uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    };
    EXPECT_EQ(word(0) >> 14, 5u) << "block number as frame information";
    std::set<int16_t> values[3];
    for (uint32_t s = 0; s < sim::kAudioBlockSamples; ++s) {
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t w = word(sim::kAudioHeaderWords + 3 * s + ch);
            ASSERT_EQ(w >> 28, uint32_t(ch + 1)) << "channel numbers count from 1";
            ASSERT_EQ(w & 0x0F0000FFu, 0u);
            const int16_t sample = static_cast<int16_t>((w >> 8) & 0xFFFF);
            ASSERT_EQ(sample, sim::ToneSample(a, ch, 5 * sim::kAudioBlockSamples + s));
            values[ch].insert(sample);
        }
    }
    EXPECT_GT(values[0].size(), 20u);  // 96 samples per period
    EXPECT_GT(values[1].size(), 10u);
    EXPECT_EQ(values[2], std::set<int16_t>{0});
}

TEST(Generator, LinkEventsWithRollovers)
{
    sim::LinkEventConfig avi{130, 100, 200, {1, 2, 3, 4, 5}};
    sim::LinkEventConfig once{71, 300, 0, {0}};
    const int64_t tick = 1000;  // 1 us: the 18-bit time wraps every 262.144 ms
    const std::vector<uint32_t> words = sim::LinkEventWords({avi, once}, tick, 0, 600'000'000, 1000);
    // AVI at 100, rollover at 262.144, AVI at 300 then the cable event, AVI at 500, rollover at 524.288.
    const std::vector<uint32_t> expected = {
        sim::EventHeader(130, 9, 100'000),
        0x04030201,
        0x05,
        sim::EventHeader(0x44, 4, 0),
        sim::EventHeader(130, 9, 300'000 - 0x40000),
        0x04030201,
        0x05,
        sim::EventHeader(71, 5, 300'000 - 0x40000),
        0,
        sim::EventHeader(130, 9, 500'000 - 0x40000),
        0x04030201,
        0x05,
        sim::EventHeader(0x44, 4, 0),
    };
    EXPECT_EQ(words, expected);
    EXPECT_EQ(words[0] >> 24, 130u);
    EXPECT_EQ((words[0] >> 18) & 0x3F, 9u);
    // Pieces of the timeline join up to the whole; a limit cuts the tail.
    std::vector<uint32_t> joined = sim::LinkEventWords({avi, once}, tick, 0, 262'144'000, 1000);
    for (uint32_t w : sim::LinkEventWords({avi, once}, tick, 262'144'000, 600'000'000, 1000))
        joined.push_back(w);
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(sim::LinkEventWords({avi, once}, tick, 0, 600'000'000, 4),
              std::vector<uint32_t>(expected.begin(), expected.begin() + 4));
}

// The card's tick of 0.256 ms does not divide a millisecond: a listed event
// falls on whole ticks, so a repeating one keeps one spacing in the stamps.
// One-off events listed out of time order come out in time order.
TEST(Generator, LinkEventsFallOnWholeTicks)
{
    const int64_t tick = 256000;
    const sim::LinkEventList avi = {{130, 100, 1000, {}}};
    const std::vector<uint32_t> words = sim::LinkEventWords(avi, tick, 0, 10'000'000'000, 1000);
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[0] & 0x3FFFF, 391u);  // 100 ms = 390.625 ticks
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_EQ((words[i] & 0x3FFFF) - (words[i - 1] & 0x3FFFF), 3906u) << i;

    sim::LinkEventList shuffled;
    for (int64_t at : {30, 10, 20, 10})
        shuffled.add(uint8_t(at), at, 0, nullptr, 0);
    const sim::LinkEventList ordered = {{10, 10, 0, {}}, {10, 10, 0, {}}, {20, 20, 0, {}}, {30, 30, 0, {}}};
    EXPECT_EQ(sim::LinkEventWords(shuffled, tick, 0, 100'000'000, 1000),
              sim::LinkEventWords(ordered, tick, 0, 100'000'000, 1000));
    shuffled.sortByTime();
    EXPECT_EQ(sim::LinkEventWords(shuffled, tick, 15'000'000, 100'000'000, 1000),
              sim::LinkEventWords(ordered, tick, 15'000'000, 100'000'000, 1000));
}

}  // namespace
