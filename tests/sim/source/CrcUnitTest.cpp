// The card's CRC unit driven by the capture source's picture: frame CRCs
// against zlib over the expected picture, and the compare counters against
// targets and against the previous frame.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <vector>

#include "sim/core/Bench.h"
#include "sim/core/CrcBlock.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/PictureCrc.h"
#include "sim/source/ShiftedPictureCrcs.h"
#include "sim/source/SourceConfig.h"
#include "tests/sim/core/SimTestSupport.h"

namespace {

// Each register of the CRC block is read or written at this base plus its offset; the
// per-component registers then step by 4 bytes, in red, green, blue order.
constexpr uint32_t kBase = sim::CrcBlock::kBase;

// The fixture builds benches whose time moves only when a test advances it, so every frame
// boundary is reached exactly.
class CrcUnit : public ::testing::Test {
protected:
    std::shared_ptr<sim::Bench> make(const std::string& json)
    {
        sim::BenchOptions o;
        // With a manual clock no frame completes between register accesses, so what a test reads
        // depends only on how far it advanced.
        o.clock = sim::SimClock::manual();
        o.stateDir = dir.path();
        return sim::Bench::fromJson(json, o);
    }
    // Each test gets its own temporary state directory, which the bench is pointed at through
    // BenchOptions::stateDir.
    simtest::TempStateDir dir;
};

// zlib's CRC of each component of a picture in the 16-bit format, masked.
std::array<uint32_t, 3> ZlibCrcs(const std::vector<uint8_t>& picture48, const std::array<uint16_t, 3>& masks)
{
    std::array<std::vector<uint8_t>, 3> bytes;
    // The picture is little-endian 16-bit words with components interleaved, so word i/2 belongs
    // to component (i/2)%3: bytes 0-1 go to component 0, 2-3 to 1, 4-5 to 2, 6-7 back to 0. A
    // trailing odd byte is skipped by the loop bound.
    for (size_t i = 0; i + 1 < picture48.size(); i += 2) {
        const size_t c = (i / 2) % 3;
        // A mask of 0 turns every word into two zero bytes, so that component's CRC still covers
        // the full count of zero bytes.
        const uint16_t v = static_cast<uint16_t>((picture48[i] | picture48[i + 1] << 8) & masks[c]);
        bytes[c].push_back(static_cast<uint8_t>(v));
        bytes[c].push_back(static_cast<uint8_t>(v >> 8));
    }
    std::array<uint32_t, 3> crc{};
    for (size_t c = 0; c < 3; ++c)
        crc[c] = static_cast<uint32_t>(crc32(0, bytes[c].data(), static_cast<uInt>(bytes[c].size())));
    return crc;
}

sim::VideoSettings Hdmi(const std::string& source)
{
    // The same source JSON that builds the bench is parsed here, so the expected picture uses
    // exactly the settings the card was given.
    return sim::ParseSourceSettings(nlohmann::json::parse(source), "hdmi", sim::CardModel::HdmiDvi, "hdmi", "").video;
}

std::string Bench(const std::string& source)
{
    // crcCompare is switched on for the card, and the source text becomes the settings of its
    // "hdmi" input.
    return R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101", "crcCompare": true, "inputs": {"hdmi": )" +
           source + "}}]}";
}

void SetMasks(sim::RegisterSpace& regs, const std::array<uint16_t, 3>& masks)
{
    for (uint32_t c = 0; c < 3; ++c)
        regs.write32(kBase + sim::CrcBlock::kMaskR + 4 * c, masks[c]);
}

std::array<uint32_t, 3> FrameCrcs(sim::RegisterSpace& regs)
{
    std::array<uint32_t, 3> crc{};
    for (uint32_t c = 0; c < 3; ++c)
        crc[c] = regs.read32(kBase + sim::CrcBlock::kCrcR + 4 * c);
    return crc;
}

TEST_F(CrcUnit, FrameCrcsAreTheCrc32OfTheLatestFrameUnderTheMasks)
{
    // The second source moves one pixel a frame: its odd frames are no
    // turn of frame 0.
    for (const std::string source :
         {R"({"mode": "640x480p60", "depth": 12})", R"({"mode": "640x480p60", "depth": 12, "motion": 1})"}) {
        SCOPED_TRACE(source);
        auto bench = make(Bench(source));
        sim::RegisterSpace& regs = bench->card(0).registers();
        const sim::VideoSettings v = Hdmi(source);
        const int64_t period = bench->card(0).signal().framePeriodNs;
        for (const std::array<uint16_t, 3>& masks :
             {std::array<uint16_t, 3>{0xFFFF, 0xFFFF, 0xFFFF}, std::array<uint16_t, 3>{0xFF00, 0x0F00, 0}}) {
            SetMasks(regs, masks);
            // The masks are written before the clock moves, so the frames checked finish under the
            // new masks. Traced: advancing 3 periods gives now/period = 3 and latest frame 2, then
            // 1 more gives frame 3; the second mask set reaches frames 6 and 7.
            for (int step : {3, 1}) {
                bench->clock().advance(std::chrono::nanoseconds(period * step));
                // The latest complete frame is the one whose period ended at or before now, hence
                // one less than the number of whole periods elapsed.
                const int64_t latest = bench->clock().nowNs() / period - 1;
                EXPECT_EQ(FrameCrcs(regs), ZlibCrcs(sim::ExpectedPicture(v, 5, static_cast<uint32_t>(latest)), masks))
                    << "frame " << latest;
            }
        }
    }
}

TEST_F(CrcUnit, CountersCompareWithTheTargetsOrThePreviousFrame)
{
    struct Case {
        const char* name;
        const char* source;
        bool againstTargets;
        int wrongTarget;  // component given a wrong target, -1 none
        std::array<bool, 3> errors;
    };
    const Case cases[] = {
        {"still, previous frame", R"({"mode": "640x480p60", "motion": 0})", false, -1, {false, false, false}},
        {"moving, previous frame", R"({"mode": "640x480p60", "motion": 8})", false, -1, {true, true, true}},
        {"still, targets", R"({"mode": "640x480p60", "motion": 0})", true, -1, {false, false, false}},
        {"still, wrong green target", R"({"mode": "640x480p60", "motion": 0})", true, 1, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bench = make(Bench(c.source));
        sim::RegisterSpace& regs = bench->card(0).registers();
        const int64_t period = bench->card(0).signal().framePeriodNs;
        SetMasks(regs, {0xFFFF, 0xFFFF, 0xFFFF});
        // After one period the CRC registers hold a frame's CRC; those values become the targets.
        bench->clock().advance(std::chrono::nanoseconds(period));
        const std::array<uint32_t, 3> now = FrameCrcs(regs);
        for (uint32_t k = 0; k < 3; ++k)
            regs.write32(kBase + sim::CrcBlock::kTargetR + 4 * k, now[k] ^ (int(k) == c.wrongTarget ? 1u : 0u));
        // Enable bits 2-3 and the arm bit.
        regs.write32(kBase + sim::CrcBlock::kStatus, (c.againstTargets ? 4u : 0u) | 2u);
        // Five more periods plus one nanosecond, so that five comparisons are completed by the
        // time the counters are read.
        bench->clock().advance(std::chrono::nanoseconds(period * 5 + 1));
        std::array<uint32_t, 5> counters{};
        for (uint32_t k = 0; k < 5; ++k)
            counters[k] = regs.read32(kBase + sim::CrcBlock::kCountR + 4 * k);
        const bool any = c.errors[0] || c.errors[1] || c.errors[2];
        // Counters 0-2 count errors per component, counter 3 frames with an error in any
        // component, and counter 4 frames compared. For the moving picture each of the five frames
        // differs from the one before it, so every error counter reaches 5.
        EXPECT_EQ(counters, (std::array<uint32_t, 5>{c.errors[0] ? 5u : 0u, c.errors[1] ? 5u : 0u,
                                                     c.errors[2] ? 5u : 0u, any ? 5u : 0u, 5u}));
    }
}

// The library reads the counters before it first arms the unit (the CRC
// group's commit) and waits up to 2 s for status bit 1: only an armed
// compare that has compared no frame yet holds it at 0.
TEST_F(CrcUnit, StatusBit1IsLowOnlyWhileAnArmedCompareWaitsForItsFrame)
{
    auto bench = make(Bench(R"({"mode": "640x480p60"})"));
    sim::RegisterSpace& regs = bench->card(0).registers();
    const int64_t period = bench->card(0).signal().framePeriodNs;
    const auto bit1 = [&] { return (regs.read32(kBase + sim::CrcBlock::kStatus) >> 1) & 1; };
    EXPECT_EQ(bit1(), 1u) << "never armed";
    // Writing bit 1 arms a compare; until one frame has been compared, bit 1 reads back 0.
    regs.write32(kBase + sim::CrcBlock::kStatus, 2u);
    EXPECT_EQ(bit1(), 0u) << "armed";
    bench->clock().advance(std::chrono::nanoseconds(period));
    EXPECT_EQ(bit1(), 1u) << "a frame compared";
    regs.write32(kBase + sim::CrcBlock::kStatus, 2u);
    // With the signal unlocked no frame arrives, so even three periods later the armed compare is
    // still waiting and bit 1 stays 0.
    bench->card(0).signal().locked = false;
    bench->clock().advance(std::chrono::nanoseconds(period * 3));
    EXPECT_EQ(bit1(), 0u) << "armed again, no signal";
}

// The unit's CRCs of a moving picture from its tables against the whole
// computation, frame by frame: single cards and array shares, chroma pairs,
// fields, odd steps (whose frames are no turn of frame 0), a late frame of
// the period and one past it, and an LVDS receiver.
TEST(ShiftedPictureCrcs, EveryFrameHasTheCrcsOfTheWholePicture)
{
    struct Case {
        const char* name;
        const char* source;
        int cards, card;
        sim::ArraySplit split;
        std::vector<uint32_t> frames;
    };
    const std::vector<uint32_t> early{0, 1, 2, 3, 4, 5};
    // With one pixel of motion on a 640-wide picture, frames 639 and 640 lie on either side of one
    // full turn, and 100003 is far past it.
    const std::vector<uint32_t> spread{0, 1, 2, 7, 318, 639, 640, 100003};
    const Case cases[] = {
        {"moving", R"({"mode": "640x480p60", "motion": 8})", 1, 0, sim::ArraySplit::Pixels, early},
        {"one pixel a frame", R"({"mode": "640x480p60", "motion": 1})", 1, 0, sim::ArraySplit::Pixels, spread},
        {"odd steps", R"({"mode": "640x480p60", "motion": 3})", 1, 0, sim::ArraySplit::Pixels, early},
        {"chroma pairs, odd steps", R"({"mode": "640x480p60", "motion": 3, "color": "ycbcr422"})", 1, 0,
         sim::ArraySplit::Pixels, early},
        {"fields woven",
         R"({"mode": "1920x1080i60", "motion": 1, "depth": 12})",
         1,
         0,
         sim::ArraySplit::Pixels,
         {0, 1, 1919}},
        {"ramp, every line its own",
         R"({"mode": "640x480p60", "motion": 1, "pattern": "ramp", "depth": 12})",
         1,
         0,
         sim::ArraySplit::Pixels,
         {0, 1, 2, 333}},
        {"second of two cards", R"({"mode": "640x480p60", "motion": 8})", 2, 1, sim::ArraySplit::Pixels, early},
        {"second of two cards, one pixel a frame", R"({"mode": "640x480p60", "motion": 1})", 2, 1,
         sim::ArraySplit::Pixels, spread},
        {"third of four, pairs", R"({"mode": "640x480p60", "motion": 8})", 4, 2, sim::ArraySplit::Pairs, early},
        {"fourth of four, pairs, one pixel a frame", R"({"mode": "640x480p60", "motion": 1})", 4, 3,
         sim::ArraySplit::Pairs, spread},
        {"pairs, two pixels a frame", R"({"mode": "640x480p60", "motion": 2})", 2, 0, sim::ArraySplit::Pairs, early},
        {"a width the cards do not share evenly",
         R"({"mode": "640x480p60", "motion": 1})",
         3,
         1,
         sim::ArraySplit::Pixels,
         {0, 1, 2}},
    };
    // Each mask keeps a different set of bits, so a table built under one mask could not pass for
    // another.
    const std::array<uint16_t, 3> masks{0xFFF0, 0xFF00, 0xF0F0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::CardReadout r;
        r.video = Hdmi(c.source);
        r.cards = c.cards;
        r.card = c.card;
        r.split = c.split;
        // The tables are built once from the readout; only the frame and masks then vary between
        // calls to at().
        const sim::ShiftedPictureCrcs crcs(r);
        for (const uint32_t frame : c.frames) {
            // The frame is set on the readout only for the whole computation, PictureCrc; at()
            // takes it as an argument instead.
            r.frame = frame;
            EXPECT_EQ(crcs.at(frame, masks), sim::PictureCrc(r, masks)) << "frame " << frame;
        }
    }

    // An LVDS card behind a receiver that takes some bits from the wrong lanes.
    sim::CardReadout lvds;
    lvds.video = sim::ParseSourceSettings(nlohmann::json::parse(R"({"mode": "640x480p60", "motion": 1})"), "lvds",
                                          sim::CardModel::Lvds, "lvds", "")
                     .video;
    lvds.lvds = true;
    // Starting from a receiver with no outputs mapped, outputs 4 to 11 of each component are given
    // cells; green starts at cell 6 and blue takes every fourth cell, so some outputs read cells
    // that carry other components.
    lvds.receiver = sim::LvdsReceiver::none();
    for (uint8_t bit = 0; bit < 8; ++bit) {
        lvds.receiver.red[4 + bit] = bit;
        lvds.receiver.green[4 + bit] = static_cast<uint8_t>(6 + bit);
        lvds.receiver.blue[4 + bit] = static_cast<uint8_t>(bit * 4);
    }
    const sim::ShiftedPictureCrcs crcs(lvds);
    // Frames 0, 1 and a later 77 check the tables against the whole computation through the LVDS
    // path as well.
    for (const uint32_t frame : {0u, 1u, 77u}) {
        lvds.frame = frame;
        EXPECT_EQ(crcs.at(frame, masks), sim::PictureCrc(lvds, masks)) << "LVDS frame " << frame;
    }
}

}  // namespace
