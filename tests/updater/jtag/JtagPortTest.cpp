#include "updater/jtag/JtagPort.h"

#include "updater/common/LastErrorText.h"
#include "tests/updater/support/ChainBridge.h"

#include <gtest/gtest.h>

using namespace trv::upd;
using sim::JtagChain;
using sim::TapState;

namespace {

struct PortFixture : ::testing::Test {
    JtagChain chain;
    test::ScopedChainBridge bridge{chain};
    std::unique_ptr<JtagPort> port = JtagPort::Open(1, 2, 3);

    // Walks the TAP from reset into Shift-DR (IDCODE selected after reset).
    void ToShiftDr()
    {
        for (int tms : {1, 1, 1, 1, 1, 0, 1, 0, 0})
            port->ClockTms(tms);
    }
    void ToShiftIr()
    {
        for (int tms : {1, 1, 1, 1, 1, 0, 1, 1, 0, 0})
            port->ClockTms(tms);
    }
};

}  // namespace

TEST_F(PortFixture, OpenWritesOpenWordAndCloseTheFinalWord)
{
    EXPECT_EQ(chain.lastWritten(), kPinWordOpen);
    EXPECT_EQ(bridge.Opens(), 1);
    port->QueueBit(0, 1);
    port->Close(kPinWordRelease);
    EXPECT_EQ(chain.lastWritten(), kPinWordRelease);
    EXPECT_EQ(chain.risingEdges(), 1u);  // the queued bit went out before the close
    EXPECT_EQ(bridge.Closes(), 1);
    port->Close(0);
    EXPECT_EQ(bridge.Closes(), 1);
}

TEST_F(PortFixture, BatchingRules)
{
    // Flush with nothing pending touches nothing.
    const auto before = port->RegisterOperations();
    port->Flush();
    EXPECT_EQ(port->RegisterOperations(), before);

    // A byte after three single bits: the bits go out first, the byte starts
    // at a byte boundary.
    chain.setPinLog(true);
    port->QueueBit(0, 1);
    port->QueueBit(0, 0);
    port->QueueBit(0, 1);
    EXPECT_EQ(chain.pinLog().size(), 0u);
    port->QueueByte(0xA5);
    EXPECT_EQ(chain.pinLog().size(), 9u);
    EXPECT_EQ(port->PendingBits(), 8u);
    port->Flush();
    ASSERT_EQ(chain.pinLog().size(), 33u);
    // Each bit: data with TCK low, TCK high, TCK low; byte LSB first.
    const int bits[] = {1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(chain.pinLog()[3 * i] & 7u, static_cast<unsigned>(bits[i])) << i;
        EXPECT_EQ(chain.pinLog()[3 * i + 1] & 7u, static_cast<unsigned>(bits[i]) | kPinTck) << i;
    }

    // The 1024th bit emits the batch at once.
    chain.clearPinLog();
    for (int i = 0; i < 1023; ++i)
        port->QueueBit(0, 0);
    EXPECT_EQ(chain.pinLog().size(), 0u);
    port->QueueBit(0, 0);
    EXPECT_EQ(port->PendingBits(), 0u);
    EXPECT_EQ(chain.pinLog().size(), 3u * 1024u);
}

TEST_F(PortFixture, ShiftBitsReadsIdcodeAndHonoursExit)
{
    ToShiftDr();
    EXPECT_EQ(port->ShiftBits(32, 0, false), 0x020F30DDu);
    EXPECT_EQ(chain.state(), TapState::ShiftDr);

    // n = 10 with exit: 9 bits shifted and sampled; the exit clock drives the
    // tenth bit. 0x200 differs from its ninth bit, so a wrong exit bit shows.
    ToShiftIr();
    EXPECT_EQ(port->ShiftBits(10, 0x200, true), 0x155u & 0x1FF);
    EXPECT_EQ(chain.state(), TapState::ShiftIr);
    port->ClockTms(1);
    port->ClockTms(1);
    port->Flush();
    EXPECT_EQ(chain.state(), TapState::UpdateIr);
    port->ClockTms(0);
    port->Flush();
    EXPECT_EQ(chain.device(0).lastIrValue(), 0x200u);
}

TEST_F(PortFixture, SampledClockAndPulses)
{
    ToShiftDr();
    // Sampled clocks read the IDCODE bit by bit, LSB first.
    std::uint32_t id = 0;
    for (int i = 0; i < 32; ++i)
        id |= static_cast<std::uint32_t>(port->Clock(0, 0, true)) << i;
    EXPECT_EQ(id, 0x020F30DDu);

    const auto writes = chain.pinWrites();
    port->PulseTck(200);
    EXPECT_EQ(chain.pinWrites() - writes, 400u);
    EXPECT_NE(chain.lastWritten() & kPinTck, 0u);
    port->SetTdi(1);
    EXPECT_EQ(chain.lastWritten() & kPinTdi, kPinTdi);
}

TEST_F(PortFixture, RegisterMasks)
{
    port->WriteRegister(0xFFFFFFFF);
    EXPECT_EQ(port->LastWritten(), 0x30FFu);
    EXPECT_EQ(chain.lastWritten(), 0x30FFu);
    EXPECT_EQ(port->ReadRegister() & ~kReadMask, 0u);
}

TEST(JtagPortOpen, FailuresRaiseFatalErrors)
{
    JtagChain chain;
    {
        test::ScopedChainBridge bridge(chain, true, false);
        try {
            JtagPort::Open(300, 2, 3);
            FAIL();
        } catch (const UpdaterError& e) {
            EXPECT_STREQ(e.what(), "Fatal Error: I/O Error: Cannot open device at bus 300, slot 2, function 3\n");
        }
        // Only the low 8 bits reach the bridge layer.
        EXPECT_EQ(bridge.LastAddress().bus, 44);
    }
    {
        test::ScopedChainBridge bridge(chain, false, true);
        try {
            JtagPort::Open(1, 2, 3);
            FAIL();
        } catch (const UpdaterError& e) {
            EXPECT_STREQ(e.what(), "Fatal Error: I/O Error: Cannot use device at bus 1, slot 2, function 3\n");
        }
    }
}

TEST(JtagPortCurrent, IncompleteAddressNeverOpens)
{
    JtagChain chain;
    test::ScopedChainBridge bridge(chain);
    SetPortAddress(1, -1, 0);
    EXPECT_FALSE(PortAddressComplete());
    EXPECT_THROW(OpenCurrentPort(), UpdaterError);
    EXPECT_EQ(bridge.Opens(), 0);
    SetPortAddress(1, 2, 0);
    OpenCurrentPort();
    EXPECT_NE(CurrentPort(), nullptr);
    CloseCurrentPort(kPinWordRelease);
    EXPECT_EQ(CurrentPort(), nullptr);
    EXPECT_EQ(bridge.Closes(), 1);
    SetPortAddress(-1, -1, -1);
}
