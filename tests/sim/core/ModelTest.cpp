/*
 * Exercises the wider model: the three SimClock kinds, loading a bench from the file named by
 * TRV_SIM_CONFIG, the back-end factory, one-shot PCI and DMA faults, reset, mailbox reply timing
 * and card extensions. ScopedEnv sets one environment variable for a block and on exit restores
 * the old value or removes the variable. ModelTest builds benches from JSON on a trv::ManualTime,
 * which ScopedTime also installs as the process's time and sleeper, so library waits move that
 * clock at once and elapsed() can be checked exactly.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "device/plx/PlxApi.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/core/Bench.h"
#include "sim/core/CardExtension.h"
#include "tests/sim/core/SimTestSupport.h"

namespace {

class ScopedEnv {
public:
    // Only the name pointer is kept, so it must outlive the object; every call here passes a
    // string literal.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // had_ tells an unset variable apart from an empty one, so the destructor can restore
        // exactly what was there.
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(SimClockTest, Modes)
{
    auto manual = sim::SimClock::manual();
    EXPECT_EQ(manual->nowNs(), 0);
    // A manual clock starts at 0 and moves only when advanced.
    manual->advance(std::chrono::milliseconds(3));
    EXPECT_EQ(manual->nowNs(), 3'000'000);

    trv::ManualTime time;
    // Given a ManualTime, the clock follows that time's own advances.
    auto follow = sim::SimClock::manual(&time);
    time.advance(std::chrono::milliseconds(7));
    EXPECT_EQ(follow->nowNs(), 7'000'000);

    // Real time reads the process clock, so an injected clock drives it too.
    trv::ScopedTime scoped(&time, &time);
    // fast(10 µs) adds 10 microseconds to each reading on top of real time. The read after a gives
    // a + 10000; after 5 ms more, the third read gives a + 5000000 + 2 × 10000 = 5020000.
    auto fast = sim::SimClock::fast(std::chrono::microseconds(10));
    int64_t a = fast->nowNs();
    EXPECT_EQ(fast->nowNs() - a, 10'000);
    time.advance(std::chrono::milliseconds(5));
    EXPECT_EQ(fast->nowNs() - a, 5'020'000);

    // realtime follows the injected clock exactly, with no extra step per read.
    auto real = sim::SimClock::realtime();
    int64_t r0 = real->nowNs();
    time.advance(std::chrono::milliseconds(2));
    EXPECT_EQ(real->nowNs() - r0, 2'000'000);
}

// Member order matters: time must exist before scoped installs it, and scoped is destroyed before
// time.
class ModelTest : public ::testing::Test {
protected:
    std::shared_ptr<sim::Bench> make(const std::string& json)
    {
        sim::BenchOptions o;
        o.clock = sim::SimClock::manual(&time);
        o.stateDir = dir.path();
        return sim::Bench::fromJson(json, o);
    }
    trv::ManualTime time;
    trv::ScopedTime scoped{&time, &time};
    simtest::TempStateDir dir;
};

TEST_F(ModelTest, BenchFromTheEnvironment)
{
    std::string path = dir.path() + "/bench.json";
    std::ofstream(path)
        << R"({"cards": [{"model": "lvds", "serial": "L001M9"}, {"model": "lvds", "serial": "L001S9"}]})";
    {
        ScopedEnv env("TRV_SIM_CONFIG", path);
        sim::BenchOptions o;
        o.stateDir = dir.path();
        // fromEnvironment loads the file named by TRV_SIM_CONFIG; the options still supply the
        // state folder.
        auto bench = sim::Bench::fromEnvironment(o);
        ASSERT_EQ(bench->cardCount(), 2u);
        EXPECT_EQ(bench->card(1).spec().serial, "L001S9");
        EXPECT_NE(bench->cardBySerial("L001M9"), nullptr);
    }
    {
        std::ofstream(path) << R"({"cards": [{"model": "lvds", "memory": "lots"}]})";
        ScopedEnv env("TRV_SIM_CONFIG", path);
        try {
            // Called here without options. The error text must name both the file and the bad
            // field.
            sim::Bench::fromEnvironment();
            ADD_FAILURE();
        } catch (const sim::ConfigError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find("cards[0].memory"), std::string::npos) << what;
        }
    }
    // An empty variable means no file, which gives the default bench with its four cards.
    ScopedEnv env("TRV_SIM_CONFIG", "");
    sim::BenchOptions o;
    o.stateDir = dir.path();
    EXPECT_EQ(sim::Bench::fromEnvironment(o)->cardCount(), 4u);
}

// The bench file is named by the user: what is not a plain file of a sane
// size is refused with the model's message, and a FIFO does not block.
TEST_F(ModelTest, ABenchFileThatIsNotARegularFileOfASaneSizeIsRefused)
{
    const std::string fifo = dir.path() + "/bench.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.path() + "/huge.json";
    std::ofstream(huge).close();
    // The file is made one byte over kMaxBenchFileBytes, the smallest size that must be refused.
    std::filesystem::resize_file(huge, sim::kMaxBenchFileBytes + 1);  // sparse: no disk used
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {fifo, fifo + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {dir.path(), dir.path() + ": not a regular file"},
        {huge, huge + ": larger than 64 MiB"},
        {dir.path() + "/missing.json", dir.path() + "/missing.json: cannot read: No such file or directory"},
    };
    // Each path must be refused with exactly this text. For the missing file, the text includes
    // the system's error message.
    for (const Case& c : cases) {
        ScopedEnv env("TRV_SIM_CONFIG", c.path);
        try {
            sim::Bench::fromEnvironment();
            ADD_FAILURE() << c.path << " was taken";
        } catch (const sim::ConfigError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// With no back end but a factory set by UseBenchFromEnvironment, the first API call builds the
// default bench and finds its first function. The factory is cleared by hand at the end, because
// nothing else in the test removes it.
TEST_F(ModelTest, FactoryInstallsTheBenchOnFirstUse)
{
    ScopedEnv state("TRV_SIM_STATE_DIR", dir.path());
    ScopedEnv config("TRV_SIM_CONFIG", "");
    ScopedPlxBackend none(nullptr);
    sim::UseBenchFromEnvironment();
    PlxDeviceKey k;
    k.FillAny();
    EXPECT_EQ(PlxPci_DeviceFind(&k, 0), ApiSuccess);
    EXPECT_EQ(k.deviceId(), 0x3275);
    SetPlxBackendFactory(nullptr);
}

TEST_F(ModelTest, PciFaultsAndDma)
{
    auto bench = make(R"({"cards": [{"model": "displayport", "serial": "D001F1"}]})");
    ScopedPlxBackend use(bench);
    sim::SimCard& card = bench->card(0);
    PlxDeviceKey key = card.functionKey();
    PlxDeviceObject dev;
    // Each pciFaults() counter set to 1 makes the next matching call fail once, and the retry then
    // succeeds.
    card.pciFaults().openFails = 1;
    EXPECT_NE(PlxPci_DeviceOpen(&key, &dev), ApiSuccess);
    ASSERT_EQ(PlxPci_DeviceOpen(&key, &dev), ApiSuccess);

    card.pciFaults().barMapFails = 1;
    std::shared_ptr<RegisterWindow> bar2;
    EXPECT_NE(PlxPci_PciBarMap(&dev, 2, &bar2), ApiSuccess);
    // BAR 3 is refused as an invalid index; the one-shot map fault was already used by the call
    // before it.
    EXPECT_EQ(PlxPci_PciBarMap(&dev, 3, &bar2), ApiInvalidIndex);
    ASSERT_EQ(PlxPci_PciBarMap(&dev, 2, &bar2), ApiSuccess);

    card.pciFaults().vpdFails = 1;
    PlxStatus st = ApiSuccess;
    PlxPci_VpdRead(&dev, 128, &st);
    EXPECT_NE(st, ApiSuccess);
    // After the failed read, offset 128 returns the VPD block's first tag, 0x82, in the low byte.
    EXPECT_EQ(PlxPci_VpdRead(&dev, 128, &st) & 0xFF, 0x82u);

    ASSERT_EQ(PlxPci_DmaChannelOpen(&dev, 0, nullptr), ApiSuccess);
    PlxDmaProperties props;
    ASSERT_EQ(PlxPci_DmaGetProperties(&dev, 0, &props), ApiSuccess);
    props.DemandMode = 1;
    ASSERT_EQ(PlxPci_DmaSetProperties(&dev, 0, &props), ApiSuccess);
    std::vector<uint8_t> buffer(64, 0xEE);
    PlxDmaParams params;
    params.UserBuffer = buffer.data();
    params.ByteCount = static_cast<uint32_t>(buffer.size());
    // The 64 bytes from local address 0x105FF0 come back as zeros over the 0xEE fill, which shows
    // the transfer wrote the whole buffer.
    params.LocalAddr = 0x105FF0;
    EXPECT_EQ(PlxPci_DmaTransferUserBuffer(&dev, 0, &params, 4000), ApiSuccess);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0));

    // A timed-out transfer moves the manual clock forward by exactly the 4000 passed as its
    // timeout.
    card.pciFaults().dmaTransferTimesOut = 1;
    int64_t before = time.elapsed().count();
    EXPECT_EQ(PlxPci_DmaTransferUserBuffer(&dev, 0, &params, 4000), ApiWaitTimeout);
    EXPECT_EQ(time.elapsed().count() - before, 4000);

    // A close refused as in progress leaves the channel open. After a reset, counted once, the
    // next close succeeds and a second close reports the channel already closed.
    card.pciFaults().dmaCloseInProgress = 1;
    EXPECT_EQ(PlxPci_DmaChannelClose(&dev, 0), ApiDmaInProgress);
    EXPECT_EQ(PlxPci_DeviceReset(&dev), ApiSuccess);
    EXPECT_EQ(card.resetCount(), 1);
    EXPECT_EQ(PlxPci_DmaChannelClose(&dev, 0), ApiSuccess);
    EXPECT_EQ(PlxPci_DmaChannelClose(&dev, 0), ApiDmaChannelClosed);

    card.pciFaults().dmaOpenFails = 1;
    EXPECT_NE(PlxPci_DmaChannelOpen(&dev, 0, nullptr), ApiSuccess);
    PlxPci_DeviceClose(&dev);
    // After DeviceClose the handle is dead, so a reset gives ApiInvalidHandle.
    EXPECT_EQ(PlxPci_DeviceReset(&dev), ApiInvalidHandle);
}

TEST_F(ModelTest, ResetBringsBlocksBackToPowerOn)
{
    auto bench = make(R"({"cards": [{"model": "lvds", "serial": "L001F1"}]})");
    ScopedPlxBackend use(bench);
    sim::SimCard& card = bench->card(0);
    PlxDeviceKey key = card.functionKey();
    PlxDeviceObject dev;
    ASSERT_EQ(PlxPci_DeviceOpen(&key, &dev), ApiSuccess);
    std::shared_ptr<RegisterWindow> bar2;
    ASSERT_EQ(PlxPci_PciBarMap(&dev, 2, &bar2), ApiSuccess);
    // Two registers are written and an event is pushed first. After the reset all three reads must
    // give 0, including 0xF204, which is read after the push.
    bar2->write32(0x9028, 0x3);
    bar2->write32(0x1010, 9);
    card.eventFifo().push(1);
    ASSERT_EQ(PlxPci_DeviceReset(&dev), ApiSuccess);
    EXPECT_EQ(bar2->read32(0x9028), 0u);
    EXPECT_EQ(bar2->read32(0x1010), 0u);
    EXPECT_EQ(bar2->read32(0xF204), 0u);
    PlxPci_DeviceClose(&dev);
}

TEST_F(ModelTest, MailboxRepliesAfterItsDelayPayloadFirst)
{
    auto bench = make(R"({"cards": [{"model": "lvds", "serial": "L001F1"}]})");
    ScopedPlxBackend use(bench);
    sim::SimCard& card = bench->card(0);
    PlxDeviceKey key = card.functionKey();
    PlxDeviceObject dev;
    ASSERT_EQ(PlxPci_DeviceOpen(&key, &dev), ApiSuccess);
    std::shared_ptr<RegisterWindow> bar2;
    ASSERT_EQ(PlxPci_PciBarMap(&dev, 2, &bar2), ApiSuccess);
    card.mailbox().faults().replyDelayReads = 2;
    // A command takes two writes: 16 to 0xF004, then a header to 0xF000 with 8 in its low bits and
    // 0x42 in its top byte. With replyDelayReads = 2, the reply header at 0xF100 reads with top
    // byte 0 twice. The third read gives 16 | 0x42 << 24, with status 0 at 0xF104 and data from
    // 0xF108.
    bar2->write32(0xF004, 16);
    bar2->write32(0xF000, 8u | (0x42u << 24));
    EXPECT_EQ(bar2->read32(0xF108), 0u);  // payload not there before the header
    EXPECT_EQ(bar2->read32(0xF100) >> 24, 0u);
    EXPECT_EQ(bar2->read32(0xF100) >> 24, 0u);
    EXPECT_EQ(bar2->read32(0xF100), 16u | (0x42u << 24));
    EXPECT_EQ(bar2->read32(0xF104), 0u);
    EXPECT_EQ(bar2->read32(0xF108), 0x000E0002u);
    // An unknown command is refused with status 2 and no data.
    bar2->write32(0xF004, 99);
    bar2->write32(0xF000, 8u | (0x43u << 24));
    card.mailbox().faults().replyDelayReads = 0;
    // Spending two reads before the check lets it pass whether or not the delay set when the
    // command was written still applies.
    bar2->read32(0xF100);
    bar2->read32(0xF100);
    EXPECT_EQ(bar2->read32(0xF100), 8u | (0x43u << 24));
    EXPECT_EQ(bar2->read32(0xF104), 2u);
    PlxPci_DeviceClose(&dev);
}

TEST_F(ModelTest, ExtensionsSeeEveryCardAndMayReplaceBlocks)
{
    // calls is static so the lambda can count without capturing anything.
    static int calls = 0;
    sim::AddCardExtension("zz-test", [](sim::Bench&, sim::SimCard& card, const nlohmann::json& cfg) {
        ++calls;
        // Only a card whose entry sets replaceTimer gets a plain storage block over 0x8000–0x8FFF,
        // where a written value reads back.
        if (cfg.value("replaceTimer", false))
            card.registers().map(0x8000, 0x1000, std::make_shared<sim::StorageBlock>(0x1000));
    });
    auto bench = make(
        R"({"cards": [{"model": "lvds", "serial": "L1", "replaceTimer": true}, {"model": "lvds", "serial": "L2"}]})");
    // The extension is removed right after the bench is built, so later benches in the run do not
    // pass through it.
    sim::RemoveCardExtension("zz-test");
    // It runs once per card, 2 in all, whether or not the entry asks for a replacement.
    EXPECT_EQ(calls, 2);
    bench->card(0).registers().write32(0x8004, 5);
    EXPECT_EQ(bench->card(0).registers().read32(0x8004), 5u);
}

}  // namespace
