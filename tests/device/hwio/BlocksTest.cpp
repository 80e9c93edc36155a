#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "device/hwio/HWIO.h"
#include "device/hwio/HWIO_ARB.h"
#include "device/hwio/HWIO_AudIn.h"
#include "device/hwio/HWIO_CRC.h"
#include "device/hwio/HWIO_DF.h"
#include "device/hwio/HWIO_EventLog.h"
#include "device/hwio/HWIO_IMF.h"
#include "device/hwio/HWIO_IRQ.h"
#include "device/hwio/HWIO_LVDSMUX.h"
#include "device/hwio/HWIO_SMUX.h"
#include "device/hwio/HWIO_SYNC.h"
#include "device/hwio/HWIO_Timer.h"
#include "device/hwio/HWIO_VidIn.h"
#include "device/hwio/HWIO_AWD.h"
#include "device/hwio/HWIO_OWD.h"
#include "sim/core/EventFifoBlock.h"
#include "sim/core/RegisterBlock.h"
#include "tests/device/hwio/HwioFixture.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

class BlocksTest : public HwioFixture {
protected:
    void SetUp() override { open(kKsto); }
    // Replaces a register of the model by plain storage holding value.
    void pin(uint32_t offset, uint32_t value)
    {
        auto store = std::make_shared<sim::StorageBlock>(4);
        store->write32(0, value);
        card->registers().map(offset, 4, store);
    }
    size_t writesTo(uint32_t offset)
    {
        size_t n = 0;
        for (const auto& a : card->accessLog().entries())
            n += a.write && a.offset == offset;
        return n;
    }
};

TEST_F(BlocksTest, ConstructorsMakeTheirInitialWrites)
{
    HWIO_SYNC sync(bar2);
    HWIO_ARB arb(bar2);
    HWIO_AudIn audio(bar2);
    bar2->write32(0x6004, 0x1);
    HWIO_DF df(bar2);
    EXPECT_EQ(bar2->read32(0x3008), 7u);
    EXPECT_EQ(bar2->read32(0x10004), 1u);
    EXPECT_EQ(bar2->read32(0xD008), 0xFF02u);
    EXPECT_EQ(bar2->read32(0x6004), 0x201u);
}

TEST_F(BlocksTest, IrqBitsSetAndClear)
{
    HWIO_IRQ irq(bar2);
    card->accessLog().setEnabled(true);
    EXPECT_EQ(irq.ClearBit(3), 0);
    EXPECT_EQ(writesTo(0x902C), 0u);  // not set: nothing written
    EXPECT_EQ(irq.Request(1), 0);
    EXPECT_EQ(irq.SetBit(31), 0);
    EXPECT_EQ(card->irq().bits(), 0x80000002u);
    EXPECT_EQ(irq.Release(1), 0);
    EXPECT_EQ(card->irq().bits(), 0x80000000u);
    card->accessLog().clear();
    EXPECT_EQ(irq.SetBit(32), ERR_INVALID_PARAMETER);
    EXPECT_EQ(irq.ClearBit(40), ERR_INVALID_PARAMETER);
    EXPECT_TRUE(card->accessLog().entries().empty());
}

TEST_F(BlocksTest, PixelClockThreshold)
{
    HWIO_IMF imf(bar2);
    EXPECT_EQ(imf.GetPixelClock(), 148500000u);  // the model's input
    pin(0x2020, 499);
    EXPECT_EQ(imf.GetPixelClock(), 0u);
    pin(0x2020, 500);
    EXPECT_EQ(imf.GetPixelClock(), 503663u);
    pin(0x2020, 0xFFFFFFFFu);
    EXPECT_EQ(imf.GetPixelClock(), 0xFFFFFFFFu);
}

TEST_F(BlocksTest, MeasuredWindowOfALockedInput)
{
    HWIO_IMF imf(bar2);
    EXPECT_TRUE(imf.IsLocked());
    ActiveWindow w{};
    ASSERT_TRUE(imf.GetActiveWindow(w));
    EXPECT_EQ(w.hStart, 192);
    EXPECT_EQ(w.width, 1920);
    EXPECT_EQ(w.vStartEven, 41);
    EXPECT_EQ(w.vStartOdd, 0);
    EXPECT_EQ(w.height, 1080);
}

TEST_F(BlocksTest, MeasureFailsWithoutLockAndLeavesTheWindow)
{
    card->signal().locked = false;
    HWIO_IMF imf(bar2);
    EXPECT_FALSE(imf.IsLocked());
    ActiveWindow w{1, 2, 3, 4, 5};
    int64_t before = elapsedMs();
    EXPECT_FALSE(imf.GetActiveWindow(w));
    EXPECT_EQ(w.width, 2);
    EXPECT_LE(elapsedMs() - before, 120);
}

TEST_F(BlocksTest, AwdWindowOrder)
{
    HWIO_AWD awd(bar2);
    card->accessLog().setEnabled(true);
    awd.SetWindow(ActiveWindow{10, 20, 30, 40, 50});
    auto log = card->accessLog().entries();
    ASSERT_EQ(log.size(), 5u);
    const uint32_t offsets[] = {0x1010, 0x1014, 0x1018, 0x1020, 0x101C};
    const uint32_t values[] = {10, 20, 30, 40, 50};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log[i].offset, offsets[i]);
        EXPECT_EQ(log[i].value, values[i]);
    }
}

TEST_F(BlocksTest, OwdWindowValues)
{
    HWIO_OWD owd(bar2);
    const int32_t p[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(owd.SetWindow(p), 0);
    const std::pair<uint32_t, uint32_t> expect[] = {{0x5004, 1}, {0x500C, 2}, {0x5008, 3}, {0x5010, 4},
                                                    {0x5014, 9}, {0x5018, 6}, {0x501C, 4}, {0x5020, 9},
                                                    {0x5024, 6}, {0x5028, 7}, {0x502C, 8}, {0x5030, 9}};
    for (auto [off, v] : expect)
        EXPECT_EQ(bar2->read32(off), v) << std::hex << off;
}

TEST_F(BlocksTest, CrcReadsTheUnitsValuesOrTimesOut)
{
    HWIO_CRC crc(bar2);
    // The model's unit computes the picture's CRCs; known values show which
    // register is read for which component.
    pin(0x20E0, 0x111);
    pin(0x20E4, 0x222);
    pin(0x20E8, 0x333);
    uint32_t r = 0, g = 0, b = 0;
    ASSERT_EQ(crc.ReadFrameCrc(r, g, b), 0);
    EXPECT_EQ(r, 0x111u);
    EXPECT_EQ(g, 0x222u);
    EXPECT_EQ(b, 0x333u);
    crc.SetEnable(3);
    EXPECT_EQ(bar2->read32(0x20EC) & 0xC, 0xCu);
    crc.Arm();
    card->crc().setCounters(1, 2, 3, 4, 5);
    uint32_t t = 0, frames = 0;
    ASSERT_EQ(crc.ReadCounters(r, g, b, t, frames), 0);
    EXPECT_EQ(frames, 5u);

    card->signal().locked = false;
    int64_t before = elapsedMs();
    EXPECT_EQ(crc.ReadFrameCrc(r, g, b), ERR_HW_TIMEOUT);
    EXPECT_EQ(elapsedMs() - before, 2000);
}

TEST_F(BlocksTest, CrcMasksFollowTheLimit)
{
    HWIO_CRC crc(bar2);
    crc.SetMasks(CrcMasks{0xFFFF, 0x1234, 0x00FF});
    crc.SetMaskLimit(0xFF00);
    EXPECT_EQ(bar2->read32(0x20D4), 0xFF00u);
    EXPECT_EQ(bar2->read32(0x20D8), 0x1200u);
    EXPECT_EQ(bar2->read32(0x20DC), 0x0000u);
}

TEST_F(BlocksTest, SyncStatusAndRefresh)
{
    HWIO_SYNC sync(bar2);
    EXPECT_EQ(sync.CheckSync(), 0);
    card->signal().syncFailure = true;
    EXPECT_EQ(sync.CheckSync(), ERR_SYNC_FAILED);
    EXPECT_FALSE(sync.StatusBit0Clear());
    EXPECT_TRUE(sync.StatusBit1Clear());
    sync.ToggleRefresh();
    EXPECT_EQ(bar2->read32(0x3008), 6u);
}

TEST_F(BlocksTest, DataFormatBits)
{
    HWIO_DF df(bar2);
    bar2->write32(0x6004, 0xFFFFFFFFu);
    df.SetFormatBits(0x008);
    EXPECT_EQ(bar2->read32(0x6004), 0xFFFFFE78u);
    df.SetSingleBlockMode(false);
    EXPECT_FALSE(df.singleBlockMode);
    EXPECT_EQ(bar2->read32(0x6004) & 0x400, 0u);
}

TEST_F(BlocksTest, LvdsLinkModeKeepsOtherBits)
{
    HWIO_VidIn_LVDS lvds(bar2);
    EXPECT_EQ(bar2->read32(0x14), 0u);  // data-enable sync
    lvds.SetSyncSource(false);
    lvds.SetLinkMode(4);
    EXPECT_EQ(bar2->read32(0x14), 0x80Eu);
    lvds.SetLinkMode(7);
    EXPECT_EQ(bar2->read32(0x14), 0x800u);
    const int bits[] = {0b000, 0b001, 0b101, 0b111, 0b100, 0b110};
    for (int mode = 1; mode <= 6; ++mode) {
        lvds.SetLinkMode(mode);
        EXPECT_EQ((bar2->read32(0x14) >> 1) & 7, static_cast<uint32_t>(bits[mode - 1])) << mode;
    }
    lvds.SetControlBit5(true);
    lvds.SetControlBit6(true);
    EXPECT_EQ(bar2->read32(0x14) & 0x60, 0x60u);
}

TEST_F(BlocksTest, LvdsMapping)
{
    HWIO_LVDSMUX mux(bar2);
    int32_t codes[35];
    std::fill(codes, codes + 35, -1);
    codes[0] = 16;       // lane 0 bit 0: red bit 0
    codes[8] = 27;       // red bit 11: index 17 at depth 6
    codes[10] = 0;       // H sync
    codes[34] = 59;      // blue bit 11 at depth 6: out of range
    codes[20] = 32 + 7;  // green bit 7 at depth 6: index 13, out of range
    codes[21] = 32 + 5;  // green bit 5 at depth 6: index 11
    mux.SetMapping(8, codes);
    EXPECT_EQ(bar2->read32(0xC060), 0u);
    EXPECT_EQ(bar2->read32(0xC010), 10u);
    mux.SetMapping(6, codes);
    for (uint32_t reg = 0xC010; reg <= 0xC0FC; reg += 4) {
        uint32_t expected = reg == 0xC010 ? 10u : reg == 0xC050 + 4 * 6 ? 0u : reg == 0xC090 + 4 * 11 ? 21u : 35u;
        EXPECT_EQ(bar2->read32(reg), expected) << std::hex << reg;
    }
}

TEST_F(BlocksTest, AudioBlockUnits)
{
    HWIO_AudIn audio(bar2);
    EXPECT_EQ(audio.GetBlockUnits(), 8200);
    audio.SetChannelMask(0x03);
    EXPECT_EQ(audio.GetBlockUnits(), 2056);
    audio.SetHold(false);
    EXPECT_EQ(bar2->read32(0xD008), 0x0300u);
}

TEST_F(BlocksTest, StreamMuxSelection)
{
    HWIO_SMUX smux(bar2);
    EXPECT_TRUE(smux.IsReady());
    EXPECT_FALSE(smux.IsAudioPending());
    EXPECT_TRUE(smux.SelectVideo());
    EXPECT_EQ(bar2->read32(0xE000), 1u);
    card->smux().setStatus(0);
    EXPECT_FALSE(smux.SelectVideo());
    card->smux().setStatus(0x80000002u);
    EXPECT_TRUE(smux.IsAudioPending());
    int64_t before = elapsedMs();
    EXPECT_FALSE(smux.SelectAudio());
    EXPECT_EQ(elapsedMs() - before, 1001);
    smux.Reset();
    EXPECT_EQ(bar2->read32(0xE000), 0x100u);
}

TEST_F(BlocksTest, ArbiterStatusAndMemory)
{
    HWIO_ARB arb(bar2);
    EXPECT_EQ(arb.GetMemorySize(), 4096);
    EXPECT_TRUE(arb.IsFrameReady());
    pin(0x10008, (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8));
    EXPECT_EQ(arb.ReadStatus(), 0x8000001Cu);
    arb.singleBlockMode = true;
    EXPECT_FALSE(arb.IsFrameReady());
    pin(0x10008, 1u << 4);
    EXPECT_TRUE(arb.IsFrameReady());
    pin(0x10008, 1);  // busy forever
    int64_t before = elapsedMs();
    arb.WaitIdle();
    EXPECT_EQ(elapsedMs() - before, 3 + 3000);
    pin(0x10030, 7);
    EXPECT_EQ(arb.GetMemorySize(), 0);
}

TEST_F(BlocksTest, HotPlugEdgesAreLoggedWithTime)
{
    HWIO_VidIn_KSTO vidIn(bar2);
    vidIn.SetHdmiHotPlug(true);
    model->time.advance(std::chrono::milliseconds(250));
    vidIn.SetHdmiHotPlug(false);
    vidIn.SetDviHotPlug(true);
    const auto& edges = card->vidIn().hotPlugEdges();
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].line, sim::HotPlugLine::Hdmi);
    EXPECT_TRUE(edges[0].low);
    EXPECT_EQ(edges[1].timeNs - edges[0].timeNs, 250'000'000);
    EXPECT_FALSE(edges[1].low);
    EXPECT_EQ(edges[2].line, sim::HotPlugLine::Dvi);
    EXPECT_TRUE(card->vidIn().hotPlugLow(sim::HotPlugLine::Dvi));
}

TEST_F(BlocksTest, EdidPathReleaseWaits100ms)
{
    HWIO_VidIn_KSTO vidIn(bar2);
    vidIn.SelectHdmiEdid(true);
    EXPECT_EQ(bar2->read32(0x1C) & 0x301, 0x100u);
    int64_t before = elapsedMs();
    vidIn.SelectHdmiEdid(false);
    EXPECT_EQ(elapsedMs() - before, 100);
    vidIn.SelectDviEdid(true);
    EXPECT_EQ(bar2->read32(0x1C) & 0x301, 0x201u);
    vidIn.SelectDviEdid(false);
    EXPECT_EQ(bar2->read32(0x1C) & 0x301, 0u);
}

TEST_F(BlocksTest, LinkFlags)
{
    HWIO_VidIn_KSTO vidIn(bar2);
    card->signal().linkFlag1 = true;
    EXPECT_EQ(vidIn.GetLinkFlags(), 2);
    card->signal().linkFlag0 = true;
    EXPECT_EQ(vidIn.GetLinkFlags(), 3);
}

TEST_F(BlocksTest, TimerCountsModelTime)
{
    HWIO_Timer timer(bar2);
    uint32_t t0 = timer.Read();
    model->time.advance(std::chrono::milliseconds(5));
    EXPECT_EQ(timer.Read() - t0, 5000u);
}

TEST_F(BlocksTest, DumpOfTheFrameStoreGroup)
{
    HWIO_ARB arb(bar2);
    HWIO hwio(bar2, 0);
    char text[2048];
    std::memset(text, 'x', sizeof text);
    hwio.DumpRegisters(0x80, sizeof text, text);
    std::string s(text);
    EXPECT_EQ(s.rfind("(0x00010004) ARB_CNTRL1=0x00000001\n(0x00010008) ARB_STAT1=0x00000000\n", 0), 0u);
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 10);
    EXPECT_NE(s.find("(0x00010030) ARB_CFG1=0x00000003\n(0x00010034) ARB_FITOT="), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 34), "(0x00010038) ARB_FSIZE=0x00000000\n");
    EXPECT_EQ(text[sizeof text - 1], 0);
}

TEST_F(BlocksTest, DumpEmptyAndTruncated)
{
    HWIO hwio(bar2, 0);
    char text[64];
    std::memset(text, 'x', sizeof text);
    hwio.DumpRegisters(0, sizeof text, text);
    for (char c : text)
        EXPECT_EQ(c, 0);
    bar2->write32(0x20, 1);
    hwio.DumpRegisters(1, 20, text);
    EXPECT_EQ(std::string(text, 20), "(0x00000014) VIDIN_C");
    EXPECT_EQ(text[20], 0);  // beyond maxChars: left as it was
    hwio.DumpRegisters(0xFF, 64, text);
    EXPECT_EQ(std::string(text, 12), "(0x00000014)");
}

TEST_F(BlocksTest, DumpCoversAllSixtyThreeRegisters)
{
    HWIO hwio(bar2, 0);
    std::vector<char> text(8192);
    hwio.DumpRegisters(0xFFFFFFFFu, static_cast<int>(text.size()), text.data());
    std::string s(text.data());
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 63);
    EXPECT_NE(s.find("(0x0000001C) VIDIN_CNTR2=0x"), std::string::npos);
    EXPECT_NE(s.find("(0x0000210C) IMF_CRC_FRAME_CNT=0x"), std::string::npos);
}

// The event FIFO as the library reads it, with the card writing events into
// it just before the library's first pop.
class WritingFifo final : public sim::RegisterBlock {
public:
    WritingFifo(sim::EventFifoBlock& fifo, std::function<void()> write) : fifo_(fifo), write_(std::move(write)) {}
    uint32_t read32(uint32_t offset) override
    {
        if (offset == sim::EventFifoBlock::kData && write_)
            std::exchange(write_, nullptr)();
        return fifo_.read32(offset);
    }
    void write32(uint32_t offset, uint32_t value) override { fifo_.write32(offset, value); }

private:
    sim::EventFifoBlock& fifo_;
    std::function<void()> write_;
};

// Records tagged first, first + 1, ... of `words` words each.
std::vector<uint32_t> Records(uint32_t first, uint32_t count, uint32_t words)
{
    std::vector<uint32_t> out;
    for (uint32_t tag = first; tag < first + count; ++tag) {
        out.push_back((words * 4) << 18 | tag);
        for (uint32_t i = 1; i < words; ++i)
            out.push_back(tag * 100 + i);
    }
    return out;
}

class EventLogTest : public BlocksTest {
protected:
    // A record of n words whose first word carries its byte length, word by word.
    void pushRecord(uint32_t words, uint32_t tag)
    {
        for (uint32_t w : Records(tag, 1, words))
            card->eventFifo().push(w);
    }
};

// The FIFO runs full while the library pops a record, after its look at the
// level: an event of 8 words finds no room, or room for half of it. The
// library still learns of the loss, is served every whole event held before
// it, and nothing the card writes after it.
TEST_F(EventLogTest, ALossWhileARecordIsPoppedShowsAndNothingPastItIsRead)
{
    const struct {
        uint32_t room;  // words left for the event that is lost
        bool later;     // the card writes one more event after the loss
    } cases[] = {{0, false}, {0, true}, {4, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << (c.later ? ", a later event" : ""));
        sim::EventFifoBlock& fifo = card->eventFifo();
        fifo.reset();
        fifo.pushEvents(Records(1, 1, 4));
        const uint32_t whole = (sim::EventFifoBlock::kCapacity - 4 - c.room) / 4;
        card->registers().map(0x0F200, 0x10, std::make_shared<WritingFifo>(fifo, [&] {
                                  fifo.pushEvents(Records(2, whole, 4));
                                  fifo.pushEvents(Records(2 + whole, 1, 8));
                              }));
        HWIO_EventLog log(bar2);
        uint32_t dst[16];
        bool overflow = false;
        ASSERT_EQ(log.ReadRecord(overflow, 16, dst), 4);
        ASSERT_EQ(dst[0] & 0xFF, 1u);
        if (c.later)
            fifo.pushEvents(Records(3 + whole, 1, 4));
        std::vector<uint32_t> tags, expected;
        bool lossShown = false;
        int rc;
        while ((rc = log.ReadRecord(overflow, 16, dst)) > 0) {
            lossShown |= overflow;
            tags.push_back(dst[0] & 0xFF);
        }
        for (uint32_t tag = 2; tag < 2 + whole; ++tag)
            expected.push_back(tag);
        EXPECT_TRUE(lossShown || overflow);
        EXPECT_EQ(tags, expected);
        EXPECT_EQ(rc, ERR_CAPTURE_HALTED);
    }
}

TEST_F(EventLogTest, WholeRecordsOnly)
{
    HWIO_EventLog log(bar2);
    uint32_t dst[16];
    bool overflow = true;
    EXPECT_EQ(log.ReadRecord(overflow, 16, dst), 0);
    EXPECT_FALSE(overflow);
    pushRecord(3, 1);
    ASSERT_EQ(log.ReadRecord(overflow, 16, dst), 3);
    EXPECT_EQ(dst[0] & 0xFF, 1u);
    EXPECT_EQ(dst[2], 102u);
    // Half a record: held until the rest arrives.
    card->eventFifo().push((4 * 4) << 18 | 2);
    card->eventFifo().push(201);
    EXPECT_EQ(log.ReadRecord(overflow, 16, dst), 0);
    card->eventFifo().push(202);
    card->eventFifo().push(203);
    EXPECT_EQ(log.ReadRecord(overflow, 2, dst), 0);  // does not fit
    // A full block leaves no room: nothing is written, not even a first word.
    dst[8] = 0xEEEEEEEE;
    EXPECT_EQ(log.ReadRecord(overflow, 0, dst + 8), 0);
    EXPECT_EQ(dst[8], 0xEEEEEEEEu);
    ASSERT_EQ(log.ReadRecord(overflow, 16, dst), 4);
    EXPECT_EQ(dst[3], 203u);
}

TEST_F(EventLogTest, OverflowServesWholeRecordsThenHalts)
{
    HWIO_EventLog log(bar2);
    for (uint32_t i = 1; i <= 43; ++i)
        pushRecord(3, i);  // 129 words: the last one is lost
    EXPECT_TRUE(card->eventFifo().overflowed());
    uint32_t dst[16];
    bool overflow = false;
    ASSERT_EQ(log.ReadRecord(overflow, 16, dst), 3);
    EXPECT_TRUE(overflow);
    int records = 1;
    int rc;
    while ((rc = log.ReadRecord(overflow, 16, dst)) == 3) {
        EXPECT_FALSE(overflow);
        ++records;
    }
    EXPECT_EQ(records, 42);
    EXPECT_EQ(rc, ERR_CAPTURE_HALTED);
    EXPECT_EQ(log.ReadRecord(overflow, 16, dst), ERR_CAPTURE_HALTED);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(log.Clear(), 0);
    EXPECT_EQ(card->eventFifo().held(), 0u);
    pushRecord(2, 7);
    EXPECT_EQ(log.ReadRecord(overflow, 16, dst), 2);
}

TEST_F(EventLogTest, ExactlyFullFifoHaltsAfterItsLastRecord)
{
    HWIO_EventLog log(bar2);
    for (uint32_t i = 1; i <= 32; ++i)
        pushRecord(4, i);  // 128 words, level reads 0x80
    uint32_t dst[16];
    bool overflow = false;
    int served = 0;
    int rc;
    while ((rc = log.ReadRecord(overflow, 16, dst)) == 4)
        ++served;
    EXPECT_EQ(served, 32);
    EXPECT_EQ(rc, ERR_CAPTURE_HALTED);
}

}  // namespace

}  // namespace trv::dev
