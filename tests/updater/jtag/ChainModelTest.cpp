#include "sim/jtag/JtagChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace sim;

namespace {

// Drives the chain pins directly: one full TCK cycle per bit; returns TDO as
// seen before the rising edge.
int Cycle(JtagChain& c, int tms, int tdi)
{
    const std::uint32_t w = static_cast<std::uint32_t>(tdi) | static_cast<std::uint32_t>(tms) << 2;
    c.writePins(w);
    const int tdo = (c.readPins() >> 3) & 1;
    c.writePins(w | 2);
    c.writePins(w);
    return tdo;
}

std::uint64_t Shift(JtagChain& c, unsigned n, std::uint64_t value, bool exit)
{
    std::uint64_t out = 0;
    for (unsigned i = 0; i < n; ++i) {
        const int tdo = Cycle(c, exit && i == n - 1, i < 64 ? (value >> i) & 1 : 0);
        if (i < 64)
            out |= static_cast<std::uint64_t>(tdo) << i;
    }
    return out;
}

void Walk(JtagChain& c, std::initializer_list<int> tms)
{
    for (int t : tms)
        Cycle(c, t, 0);
}

}  // namespace

TEST(TapTable, EveryStateReachesResetWithFiveOnes)
{
    for (int s = 0; s < 16; ++s) {
        TapState st = static_cast<TapState>(s);
        for (int i = 0; i < 5; ++i)
            st = NextTapState(st, 1);
        EXPECT_EQ(st, TapState::TestLogicReset) << s;
    }
}

TEST(JtagChainModel, TwoDeviceChainBypassAndIdcodes)
{
    FpgaJtagConfig second;
    second.idcode = 0x020B40DD;
    JtagChain c({FpgaJtagConfig{}, second});
    // Reset selects IDCODE: two 32-bit codes, the last device's first.
    Walk(c, {1, 1, 1, 1, 1, 0, 1, 0, 0});
    EXPECT_EQ(Shift(c, 64, 0, false), (std::uint64_t{0x020F30DD} << 32) | 0x020B40DD);
    // BYPASS both: the IR captures 0x155 per device; a pattern comes back
    // delayed by one bit per device.
    Walk(c, {1, 1, 1, 1, 1, 0, 1, 1, 0, 0});
    EXPECT_EQ(Shift(c, 20, 0xFFFFF, true), (std::uint64_t{0x155} << 10) | 0x155);
    Walk(c, {1, 0, 1, 0, 0});
    EXPECT_EQ(c.device(0).instruction(), fpga_ir::kBypass);
    EXPECT_EQ(Shift(c, 10, 0x55, false), std::uint64_t{0x55} << 2);
}

TEST(JtagChainModel, ProgramStreamSetsConfDoneAndStartupCounts)
{
    FpgaJtagConfig cfg;
    cfg.configBytes = 2;
    JtagChain c({cfg});
    // PROGRAM, then a few ones, two data bytes and trailing ones.
    Walk(c, {1, 1, 1, 1, 1, 0, 1, 1, 0, 0});
    Shift(c, 10, fpga_ir::kProgram, true);
    Walk(c, {1, 0, 1, 0, 0});
    Shift(c, 5, 0x1F, false);
    Shift(c, 16, 0xC35A, false);
    Shift(c, 8, 0xFF, true);
    Walk(c, {1, 0});
    EXPECT_TRUE(c.device(0).confDone());
    ASSERT_GE(c.device(0).configurationData().size(), 2u);
    EXPECT_EQ(c.device(0).configurationData()[0], 0x5A);
    EXPECT_EQ(c.device(0).configurationData()[1], 0xC3);

    // CHECK_STATUS shows CONF_DONE at its boundary-scan position.
    Walk(c, {1, 1, 0, 0});
    Shift(c, 10, fpga_ir::kCheckStatus, true);
    Walk(c, {1, 0, 1, 0, 0});
    const std::size_t pos = c.device(0).confDoneBit();
    Shift(c, static_cast<unsigned>(pos), 0, false);
    EXPECT_EQ(Shift(c, 1, 0, false), 1u);

    // STARTUP counts idle clocks; PULSE_NCONFIG drops CONF_DONE.
    Walk(c, {1, 1, 1, 1, 1, 0, 1, 1, 0, 0});
    Shift(c, 10, fpga_ir::kStartup, true);
    Walk(c, {1, 0, 0, 0, 0});
    EXPECT_EQ(c.device(0).startupClocks(), 3u);
    Walk(c, {1, 1, 0, 0});
    Shift(c, 10, fpga_ir::kPulseNconfig, true);
    Walk(c, {1, 0, 0});
    EXPECT_FALSE(c.device(0).confDone());
    EXPECT_EQ(c.device(0).pulseNconfigClocks(), 1u);
}

namespace {

// Loads PROGRAM into the device at `fpga` (the others BYPASS), shifts the
// stream through Shift-DR and leaves through Update-DR.
void Configure(JtagChain& c, std::size_t fpga, const std::vector<int>& stream)
{
    Walk(c, {1, 1, 1, 1, 1, 0, 1, 1, 0, 0});
    for (std::size_t d = c.deviceCount(); d-- > 0;)
        Shift(c, 10, d == fpga ? fpga_ir::kProgram : fpga_ir::kBypass, d == 0);
    Walk(c, {1, 0, 1, 0, 0});
    for (std::size_t i = 0; i < stream.size(); ++i)
        Cycle(c, i + 1 == stream.size(), stream[i]);
    Walk(c, {1, 0});
}

std::vector<int> Stream(unsigned ones, const std::vector<std::uint8_t>& data, unsigned trailingOnes = 0)
{
    std::vector<int> bits(ones, 1);
    for (std::uint8_t b : data)
        for (int i = 0; i < 8; ++i)
            bits.push_back((b >> i) & 1);
    bits.insert(bits.end(), trailingOnes, 1);
    return bits;
}

}  // namespace

TEST(JtagChainModel, ConfigurationDataFollowsAnyRunOfOnes)
{
    const std::vector<std::uint8_t> image = {0x5A, 0xC3, 0x00, 0xFF, 0x96};
    struct Case {
        unsigned ones;
        bool bypassAhead;  // a bypassed device between TDI and the FPGA
    };
    for (const Case& k : {Case{0, false}, Case{1, false}, Case{300, false}, Case{3181, false}, Case{5000, false},
                          Case{0, true}, Case{300, true}}) {
        FpgaJtagConfig cfg;
        cfg.configBytes = static_cast<std::uint32_t>(image.size());
        std::vector<FpgaJtagConfig> devices = {cfg};
        if (k.bypassAhead)
            devices.insert(devices.begin(), FpgaJtagConfig{});
        JtagChain c(devices);
        const std::size_t fpga = k.bypassAhead ? 1 : 0;
        Configure(c, fpga, Stream(k.ones, image, 128));
        const FpgaJtagDevice& d = c.device(fpga);
        EXPECT_TRUE(d.confDone()) << k.ones << " ones, bypass " << k.bypassAhead;
        ASSERT_GE(d.configurationData().size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), d.configurationData().begin())) << k.ones;
        EXPECT_FALSE(c.device(0).confDone() && k.bypassAhead) << "the bypassed device takes no stream";
    }
}

TEST(JtagChainModel, StreamsADeviceWouldRefuseLeaveConfDoneLow)
{
    const std::vector<std::uint8_t> image = {0x5A, 0xC3, 0x00, 0xFF};
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : image) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t sum = b << 16 | a;
    struct Case {
        const char* what;
        std::vector<int> stream;
        std::uint32_t configBytes;
        std::uint32_t configSum;
        bool done;
    };
    std::vector<std::uint8_t> damaged = image;
    damaged[2] = 0x01;
    const Case cases[] = {
        {"the whole image with its checksum", Stream(300, image), 4, sum, true},
        {"shorter than the configured size", Stream(300, {0x5A, 0xC3}), 4, 0, false},
        {"ones only", Stream(600, {}), 0, 0, false},
        {"a damaged byte", Stream(300, damaged, 64), 4, sum, false},
    };
    for (const Case& k : cases) {
        FpgaJtagConfig cfg;
        cfg.configBytes = k.configBytes;
        cfg.configSum = k.configSum;
        JtagChain c({cfg});
        Configure(c, 0, k.stream);
        EXPECT_EQ(c.device(0).confDone(), k.done) << k.what;
    }
}

TEST(JtagChainModel, RejectsBadShapesAndStuckTdo)
{
    EXPECT_THROW(JtagChain(std::vector<FpgaJtagConfig>(11)), std::invalid_argument);
    FpgaJtagConfig zero;
    zero.irLength = 0;
    EXPECT_THROW(JtagChain({zero}), std::invalid_argument);
    JtagChain c;
    c.setTdoStuck(0);
    Walk(c, {1, 1, 1, 1, 1, 0, 1, 0, 0});
    EXPECT_EQ(Shift(c, 32, 0, false), 0u);
}
