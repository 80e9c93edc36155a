// The sources in front of the HDMI/DVI and DisplayPort cards, as the card
// processor's mailbox and the front-end signal report them.
#include <gtest/gtest.h>

#include "sim/core/Bench.h"
#include "sim/video/FrameCrc.h"
#include "sim/video/InfoFrames.h"
#include "sim/timing/VideoMode.h"
#include "tests/sim/core/SimTestSupport.h"

#include <cstring>
#include <numeric>

namespace {

using sim::Bench;

// Builds benches on a manual clock with their state in a temporary directory, and talks to a
// card's mailbox the way the library does.
class LinkSources : public ::testing::Test {
protected:
    // An empty string builds the default bench, and any other string is parsed as a bench, which
    // throws ConfigError on bad entries.
    std::shared_ptr<Bench> make(const std::string& json = "")
    {
        sim::BenchOptions o;
        o.clock = sim::SimClock::manual();
        o.stateDir = dir.path();
        return json.empty() ? Bench::create(sim::DefaultBenchConfig(), o) : Bench::fromJson(json, o);
    }

    // One mailbox request as the library sends it; the reply payload.
    static std::vector<uint8_t> Request(sim::SimCard& card, const std::vector<uint8_t>& payload)
    {
        sim::MailboxBlock& box = card.mailbox();
        // The sequence number is shared by every call in the process and wraps at 256, so each
        // request can be told apart from the reply to the previous one.
        static uint8_t sequence = 0;
        ++sequence;
        std::vector<uint8_t> padded = payload;
        // The payload is padded to whole words, so that 5 bytes become 8.
        padded.resize((payload.size() + 3) / 4 * 4, 0);
        // Each word packs four payload bytes little-endian.
        for (size_t i = 0; i < padded.size(); i += 4)
            box.write32(static_cast<uint32_t>(sim::MailboxBlock::kRequestPayload + i),
                        uint32_t(padded[i]) | uint32_t(padded[i + 1]) << 8 | uint32_t(padded[i + 2]) << 16 |
                            uint32_t(padded[i + 3]) << 24);
        // The header is written after the whole payload. Its top byte is the sequence number and
        // its low bits are the payload size plus the 4 header bytes.
        box.write32(sim::MailboxBlock::kRequestHeader,
                    uint32_t(sequence) << 24 | static_cast<uint32_t>(payload.size() + 4));
        uint32_t header = 0;
        // The reply header is polled at most 10 times for a matching sequence number, and the
        // EXPECT below reports a reply that never came.
        for (int i = 0; i < 10 && (header >> 24) != sequence; ++i)
            header = box.read32(sim::MailboxBlock::kReplyHeader);
        EXPECT_EQ(header >> 24, sequence);
        std::vector<uint8_t> reply;
        // The low byte of the reply header counts its own 4 bytes, so a length of 21 gives 17
        // reply bytes.
        for (uint32_t i = 0; i + 4 < (header & 0xFF); ++i) {
            // Byte i is read from its aligned word at shift 8 × (i & 3).
            const uint32_t word = box.read32(sim::MailboxBlock::kReplyPayload + (i & ~3u));
            reply.push_back(static_cast<uint8_t>(word >> (8 * (i & 3))));
        }
        return reply;
    }
    static std::vector<uint8_t> Command(sim::SimCard& card, uint8_t command, int extra = -1)
    {
        // A command byte followed by three zero bytes, with an optional fifth byte as the
        // argument.
        std::vector<uint8_t> payload = {command, 0, 0, 0};
        if (extra >= 0)
            payload.push_back(static_cast<uint8_t>(extra));
        return Request(card, payload);
    }
    // The data bytes of a captured packet.
    static std::vector<uint8_t> Packet(sim::SimCard& card, uint8_t selector)
    {
        // Command 23 returns the packet after a 5-byte prefix, and a reply without data yields an
        // empty vector.
        std::vector<uint8_t> reply = Command(card, 23, selector);
        return reply.size() > 5 ? std::vector<uint8_t>(reply.begin() + 5, reply.end()) : std::vector<uint8_t>{};
    }

    simtest::TempStateDir dir;
};

// Sums the three header bytes, the checksum and the frame[2] payload bytes modulo 256, which gives
// zero for a correct checksum. A 13-byte AVI payload therefore sums 17 bytes.
uint8_t Sum(const std::vector<uint8_t>& frame)
{
    // Header, checksum and the payload the length byte names.
    return static_cast<uint8_t>(std::accumulate(frame.begin(), frame.begin() + 4 + frame[2], 0));
}

}  // namespace

TEST_F(LinkSources, DefaultBenchReportsFullHdOnTheHdmiInput)
{
    auto bench = make();
    sim::SimCard& card = bench->card(0);
    ASSERT_EQ(card.spec().model, sim::CardModel::HdmiDvi);
    // Command 24 returns the link status as a 17-byte reply.
    const std::vector<uint8_t> link = Command(card, 24);
    ASSERT_EQ(link.size(), 17u);
    EXPECT_EQ(link[4], 0x03);  // progressive, valid
    EXPECT_EQ(link[5], 0x04);  // RGB, 8 bits
    // The rate is in tenths of a hertz, as the value of 300 for the p30 mode below shows.
    EXPECT_EQ(link[6] | link[7] << 8, 600);
    // The pixel clock is in kHz: 148.5 MHz for 1080p60.
    EXPECT_EQ(link[8] | link[9] << 8 | link[10] << 16, 148500);
    EXPECT_EQ(link[12] | link[13] << 8, 1920);
    EXPECT_EQ(link[14] | link[15] << 8, 1080);

    const std::vector<uint8_t> avi = Packet(card, 130);
    ASSERT_EQ(avi.size(), 17u);
    EXPECT_EQ(avi[0], 0x82);
    // AVI InfoFrame version 2 with a 13-byte payload.
    EXPECT_EQ(avi[1], 2);
    EXPECT_EQ(avi[2], 13);
    EXPECT_EQ(Sum(avi), 0);
    EXPECT_EQ(avi[4] >> 5 & 3, 0);  // RGB
    EXPECT_EQ(avi[5] >> 4 & 3, 2);  // 16:9
    EXPECT_EQ(avi[7], 16);          // 1920x1080p60
    const std::vector<uint8_t> spd = Packet(card, 131);
    // The SPD name starts after the three header bytes and the checksum.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&spd[4]), 5), "BENCH");
    EXPECT_EQ(Sum(spd), 0);
    const std::vector<uint8_t> audio = Packet(card, 132);
    EXPECT_EQ(audio[0], 0x84);
    EXPECT_EQ(audio[4], 1);           // two channels
    EXPECT_EQ(audio[5], 3 << 2 | 1);  // 48 kHz, 16 bits
    EXPECT_EQ(Packet(card, 133)[0], 0x85);
    const std::vector<uint8_t> vendor = Packet(card, 134);
    // Bytes 4 to 6 are the HDMI IEEE identifier, least significant byte first.
    ASSERT_EQ(vendor.size(), 32u);
    EXPECT_EQ(vendor[0], 0x81);
    EXPECT_EQ(vendor[4], 0x03);
    EXPECT_EQ(vendor[5], 0x0C);
    EXPECT_EQ(vendor[6], 0x00);
    EXPECT_EQ(Sum(vendor), 0);
    EXPECT_EQ(Packet(card, 241), (std::vector<uint8_t>{0x04, 0, 0, 0x02, 0x02}));

    EXPECT_EQ(bench->card(1).spec().model, sim::CardModel::DisplayPort);
    // The DisplayPort card of the default bench reports the same VIC 16 in its AVI frame.
    EXPECT_EQ(Packet(bench->card(1), 130)[7], 16);
}

TEST_F(LinkSources, ConfiguredModeShapesLinkStatusInfoFramesAndSignal)
{
    auto bench = make(R"({"cards": [
        {"model": "hdmi-dvi", "serial": "K001F0101",
         "inputs": {"hdmi": {"mode": "3840x2160p30", "color": "ycbcr422", "depth": 12, "avMute": true},
                    "dvi": {"mode": "1280x1024p60"}}},
        {"model": "displayport", "serial": "D001F0201",
         "inputs": {"dp": {"mode": "1280x720p60", "3d": "top-bottom", "audioChannels": 8, "audioBits": 24}}}]})");
    sim::SimCard& hdmi = bench->card(0);
    std::vector<uint8_t> link = Command(hdmi, 24);
    EXPECT_EQ(link[5], 0x80 | 3 << 2 | 1);
    EXPECT_EQ(link[6] | link[7] << 8, 300);
    EXPECT_EQ(link[12] | link[13] << 8, 3840);
    EXPECT_EQ(Packet(hdmi, 130)[7], 0);  // extended resolution: the vendor frame carries it
    std::vector<uint8_t> vendor = Packet(hdmi, 134);
    // HDMI video format 1 marks an extended resolution, and the HDMI VIC in the next byte names
    // it.
    EXPECT_EQ(vendor[7], 1 << 5);
    EXPECT_EQ(vendor[8], 1);  // HDMI VIC 1: 3840x2160 at 30 Hz
    EXPECT_EQ(hdmi.signal().pixelClockHz, 297'000'000u);

    // Selecting the DVI input: its mode, no audio, no packets.
    Command(hdmi, 21, 1);
    link = Command(hdmi, 24);
    EXPECT_EQ(link[12] | link[13] << 8, 1280);
    EXPECT_EQ(link[14] | link[15] << 8, 1024);
    EXPECT_EQ(Packet(hdmi, 130), std::vector<uint8_t>(17, 0));
    EXPECT_EQ(Command(hdmi, 22)[4] & 1, 1);
    EXPECT_EQ(hdmi.signal().pixelClockHz, 108'000'000u);
    Command(hdmi, 21, 0);
    // Switching back to HDMI restores both its packets and its pixel clock.
    EXPECT_EQ(Packet(hdmi, 130)[0], 0x82);
    EXPECT_EQ(hdmi.signal().pixelClockHz, 297'000'000u);

    sim::SimCard& dp = bench->card(1);
    link = Command(dp, 24);
    EXPECT_EQ(link[5] & 0x20, 0x20);
    EXPECT_EQ(link[16], 6);
    vendor = Packet(dp, 134);
    // Video format 2 marks 3D, and the high nibble of the next byte carries structure 6,
    // top-and-bottom.
    EXPECT_EQ(vendor[7], 2 << 5);
    EXPECT_EQ(vendor[8], 6 << 4);
    const std::vector<uint8_t> audio = Packet(dp, 132);
    // The channel count is stored minus one, so 7 means 8 channels, and sample size code 3 stands
    // for 24 bits.
    EXPECT_EQ(audio[4], 7);
    EXPECT_EQ(audio[5] & 3, 3);
    EXPECT_EQ(Packet(dp, 241)[4], 0x0B);
    // Command 22 reports the configured audio channels and bits in bytes 5 and 6.
    const std::vector<uint8_t> status = Command(dp, 22);
    EXPECT_EQ(status[5], 8);
    EXPECT_EQ(status[6], 24);
}

TEST_F(LinkSources, InterlacedModeReportsTheWholeFrame)
{
    auto bench = make(R"({"cards": [{"model": "displayport", "serial": "D001F0201",
                                    "inputs": {"dp": {"mode": "1920x1080i60"}}}]})");
    const std::vector<uint8_t> link = Command(bench->card(0), 24);
    // Bit 0 is the progressive flag, which is clear for an interlaced mode.
    EXPECT_EQ(link[4] & 1, 0);
    EXPECT_EQ(link[6] | link[7] << 8, 600);  // fields per second
    // The height is that of the whole frame, not of one field, and the AVI frame carries VIC 5.
    EXPECT_EQ(link[14] | link[15] << 8, 1080);
    EXPECT_EQ(Packet(bench->card(0), 130)[7], 5);
}

TEST_F(LinkSources, FrameCrcsFollowTheActiveSource)
{
    auto bench = make(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101",
        "inputs": {"hdmi": {"mode": "1920x1080p60"}, "dvi": {"mode": "1024x768p60"}}}]})");
    sim::SimCard& card = bench->card(0);
    // A source with only its mode set gives the CRCs that the card must report for frame 0.
    auto crcOf = [&](const char* mode) {
        sim::LinkSource source;
        source.mode = *sim::FindVideoMode(mode);
        return sim::FrameCrcOf(source, 0);
    };
    const auto read = [&] {
        // The R, G and B CRCs are read from three consecutive words.
        return std::array<uint32_t, 3>{card.crc().read32(sim::CrcBlock::kCrcR),
                                       card.crc().read32(sim::CrcBlock::kCrcR + 4),
                                       card.crc().read32(sim::CrcBlock::kCrcR + 8)};
    };
    EXPECT_EQ(read(), crcOf("1920x1080p60"));
    Command(card, 21, 1);
    EXPECT_EQ(read(), crcOf("1024x768p60"));
    EXPECT_NE(crcOf("1920x1080p60"), crcOf("1024x768p60"));
    // A reset of the card keeps the source's CRCs.
    card.resetFunction();
    EXPECT_EQ(read(), crcOf("1024x768p60"));
    const auto crc = crcOf("1920x1080p60");
    EXPECT_TRUE(crc[0] != crc[1] && crc[1] != crc[2]);
}

TEST_F(LinkSources, EveryModesInfoFramesCarryValidChecksums)
{
    int count = 0;
    const sim::VideoMode* modes = sim::VideoModes(&count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(modes[i].name);
        sim::LinkSource s;
        s.mode = modes[i];
        // Each mode is checked with 3D structures −1, 0 and 8, and all five frame kinds are
        // checked for each.
        for (int structure : {-1, 0, 8}) {
            s.structure3d = structure;
            for (const auto& frame : {sim::AviInfoFrame(s), sim::SpdInfoFrame(s), sim::AudioInfoFrame(s),
                                      sim::MpegInfoFrame(s), sim::VendorInfoFrame(s)})
                EXPECT_EQ(Sum(frame), 0) << int(frame[0]);
        }
    }
}

TEST_F(LinkSources, BadSourceEntriesNameTheirField)
{
    struct Case {
        const char* input;
        const char* field;
    };
    const Case cases[] = {
        {R"("hdmi": {"mode": "1920x1080p61"})", "cards[0].inputs.hdmi.mode"},
        {R"("hdmi": {"depth": 7})", "cards[0].inputs.hdmi.depth"},
        {R"("dvi": {"color": "cmyk"})", "cards[0].inputs.dvi.color"},
        {R"("hdmi": {"3d": "sideways"})", "cards[0].inputs.hdmi.3d"},
        {R"("hdmi": {"avMute": 1})", "cards[0].inputs.hdmi.avMute"},
        {R"("hdmi": {"audioRate": 22050})", "cards[0].inputs.hdmi.audioRate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string json =
            std::string(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101", "inputs": {)") + c.input + "}}]}";
        try {
            make(json);
            ADD_FAILURE() << "accepted";
        } catch (const sim::ConfigError& e) {
            // The error message must contain the dotted path of the entry.
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

TEST_F(LinkSources, CompareCountersCountFramesSinceArmAndMismatchedComponents)
{
    auto bench = make(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101"},
                                    {"model": "displayport", "serial": "D001F0201", "crcCompare": true,
                                     "inputs": {"dp": {"mode": "640x480p60", "motion": 0}}}]})");
    // Without "crcCompare" the counters hold what is stored in the unit.
    bench->card(0).crc().setCounters(1, 2, 3, 4, 5);
    EXPECT_EQ(bench->card(0).registers().read32(sim::CrcBlock::kBase + sim::CrcBlock::kFrameCount), 5u);
    sim::SimCard& card = bench->card(1);
    sim::RegisterSpace& regs = card.registers();
    constexpr uint32_t base = sim::CrcBlock::kBase;
    // Full masks make all 16 bits of each component count in the comparison.
    for (uint32_t c = 0; c < 3; ++c)
        regs.write32(base + sim::CrcBlock::kMaskR + 4 * c, 0xFFFF);
    const uint32_t crcR = regs.read32(base + sim::CrcBlock::kCrcR);
    // R's target is its current CRC, so R never mismatches, while G and B, with target 0, mismatch
    // on every frame.
    regs.write32(base + sim::CrcBlock::kTargetR, crcR);   // R matches
    regs.write32(base + sim::CrcBlock::kTargetR + 4, 0);  // G and B do not
    regs.write32(base + sim::CrcBlock::kTargetR + 8, 0);
    auto counters = [&] {
        std::array<uint32_t, 5> c{};
        for (uint32_t i = 0; i < 5; ++i)
            c[i] = regs.read32(base + sim::CrcBlock::kCountR + 4 * i);
        return c;
    };
    // Frames pass without being counted until the unit is armed.
    bench->clock().advance(std::chrono::milliseconds(100));
    EXPECT_EQ(counters(), (std::array<uint32_t, 5>{0, 0, 0, 0, 0}));  // not armed

    regs.write32(base + sim::CrcBlock::kStatus, 4 | 2);  // against the targets, armed
    // Ten frame periods and 1 ns make exactly 10 frames. R stays at 0, and the frame count reaches
    // 10, as does each mismatch counter.
    bench->clock().advance(std::chrono::nanoseconds(card.signal().framePeriodNs * 10 + 1));
    EXPECT_EQ(regs.read32(base + sim::CrcBlock::kStatus) & 2, 2u);
    EXPECT_EQ(counters(), (std::array<uint32_t, 5>{0, 10, 10, 10, 10}));

    // Writing the armed bit again zeroes the counters.
    regs.write32(base + sim::CrcBlock::kStatus, 2);  // re-arming starts over
    EXPECT_EQ(counters()[4], 0u);
    // With the signal unlocked, no frames are counted.
    card.signal().locked = false;
    bench->clock().advance(std::chrono::milliseconds(100));
    EXPECT_EQ(counters()[4], 0u);
}

TEST_F(LinkSources, EveryCardOfTheDefaultBenchCountsFramesInItsCompareUnit)
{
    auto bench = make();
    ASSERT_EQ(bench->cardCount(), 4u);
    constexpr uint32_t base = sim::CrcBlock::kBase;
    for (size_t i = 0; i < bench->cardCount(); ++i)
        bench->card(i).registers().write32(base + sim::CrcBlock::kStatus, 2);  // armed
    // 200 ms at about 60 Hz gives about 12 frames, so at least 10 must be counted.
    bench->clock().advance(std::chrono::milliseconds(200));
    for (size_t i = 0; i < bench->cardCount(); ++i) {
        SCOPED_TRACE(i);
        sim::RegisterSpace& regs = bench->card(i).registers();
        EXPECT_EQ(regs.read32(base + sim::CrcBlock::kStatus) & 2, 2u);
        // The counters are read in order, as the library does: R latches them.
        regs.read32(base + sim::CrcBlock::kCountR);
        EXPECT_GE(regs.read32(base + sim::CrcBlock::kFrameCount), 10u);
    }
}
