#include <sys/wait.h>
#include <unistd.h>

#include "device/hwio/HWIO_VidIn.h"
#include "device/hwio/Class_I2C_Device.h"
#include "sim/core/DefaultEdid.h"
#include "tests/device/hwio/HwioFixture.h"
#include "platform/clock/testing/ManualTime.h"

namespace trv::dev {

namespace {

// Writes block 0 of the DisplayPort EEPROM through the library's driver on a
// bench of its own (as another process would), rounds times.
int WriteRounds(const std::string& stateDir, uint8_t value, int rounds)
{
    trv::ManualTime time;
    trv::ScopedTime scoped(&time, &time);
    sim::BenchOptions o;
    o.clock = sim::SimClock::manual(&time);
    o.stateDir = stateDir;
    auto bench = sim::Bench::fromJson(R"({"cards": [{"model": "displayport", "serial": "D001F1"}]})", o);
    ScopedPlxBackend use(bench);
    PlxDeviceKey key = bench->card(0).functionKey();
    PlxDeviceObject device;
    std::shared_ptr<RegisterWindow> bar2;
    if (PlxPci_DeviceOpen(&key, &device) != ApiSuccess || PlxPci_PciBarMap(&device, 2, &bar2) != ApiSuccess)
        return 1;
    HWIO_VidIn_DP vidIn(bar2);
    HWIO_I2C0 i2c(bar2);
    HWIO_IRQ irq(bar2);
    Class_I2C_Device_AT24C04 eeprom(&i2c, &irq);
    std::vector<uint8_t> data(128, value);
    vidIn.SetControlBit8(true);
    for (int i = 0; i < rounds; ++i)
        if (eeprom.WriteBlock(0, data.data()) != 0)
            return 2;
    return 0;
}

TEST(StateFileTest, EepromContentsOutliveTheBench)
{
    simtest::TempStateDir dir;
    ASSERT_EQ(WriteRounds(dir.path(), 0x5A, 1), 0);
    sim::BenchOptions o;
    o.clock = sim::SimClock::manual();
    o.stateDir = dir.path();
    auto bench = sim::Bench::fromJson(R"({"cards": [{"model": "displayport", "serial": "D001F1"}]})", o);
    std::vector<uint8_t> contents = bench->card(0).eeprom(sim::EdidInput::DisplayPort)->contents();
    EXPECT_EQ(std::vector<uint8_t>(contents.begin(), contents.begin() + 128), std::vector<uint8_t>(128, 0x5A));
    std::vector<uint8_t> edid = sim::DefaultEdid(sim::EdidKind::DisplayPort);
    EXPECT_TRUE(std::equal(edid.begin() + 128, edid.end(), contents.begin() + 128));

    // Versions kept in the state win over the configuration of a later bench.
    bench->card(0).setVersions(0x0A0003, 0x30);
    auto again =
        sim::Bench::fromJson(R"({"cards": [{"model": "displayport", "serial": "D001F1", "fpgaVersion": 5}]})", o);
    EXPECT_EQ(again->card(0).fpgaVersion(), 0x0A0003u);
    EXPECT_EQ(again->card(0).firmwareVersion(), 0x30u);
}

TEST(StateFileTest, TwoProcessesWritingOneEepromKeepWholePages)
{
    simtest::TempStateDir dir;
    // Create the file before the processes race.
    ASSERT_EQ(WriteRounds(dir.path(), 0x00, 1), 0);
    pid_t children[2];
    const uint8_t values[2] = {0xA1, 0xB2};
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0)
            _exit(WriteRounds(dir.path(), values[c], 40));
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    sim::BenchOptions o;
    o.clock = sim::SimClock::manual();
    o.stateDir = dir.path();
    auto bench = sim::Bench::fromJson(R"({"cards": [{"model": "displayport", "serial": "D001F1"}]})", o);
    std::vector<uint8_t> contents = bench->card(0).eeprom(sim::EdidInput::DisplayPort)->contents();
    for (int page = 0; page < 8; ++page) {
        uint8_t first = contents[16 * page];
        EXPECT_TRUE(first == 0xA1 || first == 0xB2) << page;
        for (int i = 1; i < 16; ++i)
            EXPECT_EQ(contents[16 * page + i], first) << "page " << page << " byte " << i;
    }
}

TEST(StateFileTest, SerialCannotLeaveTheStateFolder)
{
    EXPECT_EQ(sim::StateFileName("../../etc/x"), "card-______etc_x.state");
    EXPECT_EQ(sim::StateFileName("K001F0101"), "card-K001F0101.state");
}

}  // namespace

}  // namespace trv::dev
