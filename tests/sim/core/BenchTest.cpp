#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "device/plx/PlxApi.h"
#include "sim/core/Bench.h"
#include "sim/core/DefaultEdid.h"
#include "tests/sim/core/SimTestSupport.h"

namespace {

using sim::Bench;
using sim::BenchOptions;

class BenchTest : public ::testing::Test {
protected:
    std::shared_ptr<Bench> make(const std::string& json = "")
    {
        BenchOptions o;
        o.clock = sim::SimClock::manual();
        o.stateDir = dir.path();
        return json.empty() ? Bench::create(sim::DefaultBenchConfig(), o) : Bench::fromJson(json, o);
    }
    simtest::TempStateDir dir;
};

std::vector<PlxDeviceKey> ListAll()
{
    std::vector<PlxDeviceKey> keys;
    for (uint16_t i = 0;; ++i) {
        PlxDeviceKey k;
        k.FillAny();
        if (PlxPci_DeviceFind(&k, i) != ApiSuccess)
            break;
        keys.push_back(k);
    }
    return keys;
}

TEST_F(BenchTest, DefaultBenchListsFunctionsInKitOrder)
{
    ScopedPlxBackend use(make());
    std::vector<PlxDeviceKey> keys = ListAll();
    ASSERT_EQ(keys.size(), 12u);
    const uint16_t ids[] = {0x3275, 0x3273, 0x3272, 0x3272};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(keys[i].deviceId(), ids[i]);
        EXPECT_EQ(keys[i].plxChip(), 0x8311);
        EXPECT_EQ(keys[i].vendorId(), 0x10B5);
        const PlxDeviceKey& bridge = keys[4 + 2 * i];
        const PlxDeviceKey& shadow = keys[5 + 2 * i];
        EXPECT_EQ(bridge.plxChip(), 0x8111);
        EXPECT_EQ(shadow.plxChip(), 0);
        EXPECT_EQ(shadow.bus(), keys[i].bus());
        EXPECT_EQ(shadow.slot(), keys[i].slot());
        EXPECT_EQ(shadow.function(), keys[i].function());
    }
}

TEST_F(BenchTest, DefaultBenchHasAnLvdsArrayOfMasterAndSlave)
{
    auto bench = make();
    std::vector<sim::SimCard*> array = bench->arrayCards("A");
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]->spec().serial[4], 'M');
    EXPECT_EQ(array[1]->spec().serial[4], 'S');
    EXPECT_EQ(bench->card(0).spec().serial[4], 'F');
    EXPECT_TRUE(bench->arrayCards("").empty());
}

TEST_F(BenchTest, WithoutServiceDriverThereAreNoShadows)
{
    ScopedPlxBackend use(make(R"({"serviceDriver": false, "cards": [{"model": "lvds", "serial": "L001F1"}]})"));
    std::vector<PlxDeviceKey> keys = ListAll();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].plxChip(), 0x8111);
}

TEST_F(BenchTest, NoBackendMeansNoDriver)
{
    ScopedPlxBackend none(nullptr);
    PlxDeviceKey k;
    k.FillAny();
    EXPECT_EQ(PlxPci_DeviceFind(&k, 0), ApiNoActiveDriver);
}

TEST_F(BenchTest, VpdCarriesIdentityInTheLayoutTheProbeReads)
{
    auto bench = make(R"({"cards": [{"model": "displayport", "serial": "D001F7", "memory": 2048, "clock165": true}]})");
    ScopedPlxBackend use(bench);
    PlxDeviceKey k = bench->card(0).functionKey();
    PlxDeviceObject dev;
    ASSERT_EQ(PlxPci_DeviceOpen(&k, &dev), ApiSuccess);
    uint8_t bytes[128];
    for (int i = 0; i < 32; ++i) {
        PlxStatus st = ApiFailed;
        uint32_t w = PlxPci_VpdRead(&dev, static_cast<uint16_t>(128 + 4 * i), &st);
        ASSERT_EQ(st, ApiSuccess);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(w >> (8 * b));
    }
    ASSERT_EQ(bytes[0], 0x82);
    ASSERT_EQ(bytes[1], 0);
    int L = bytes[2];
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 3), L), "TRV04-DP");
    int p = 3 + L;
    ASSERT_EQ(bytes[p], 0x90);
    ASSERT_EQ(bytes[p + 1], 0);
    p += 3;
    ASSERT_EQ(bytes[p], 'S');
    ASSERT_EQ(bytes[p + 1], 'N');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + p + 3), bytes[p + 2]), "D001F7");
    p += 3 + bytes[p + 2];
    ASSERT_EQ(bytes[p], 'V');
    ASSERT_EQ(bytes[p + 1], '0');
    EXPECT_EQ(bytes[p + 4], '1');
    EXPECT_EQ(bytes[p + 5], '4');
    EXPECT_EQ(bytes[p + 6], '0');
    PlxStatus st = ApiSuccess;
    PlxPci_VpdRead(&dev, 130, &st);
    EXPECT_NE(st, ApiSuccess);
    EXPECT_EQ(PlxPci_DeviceClose(&dev), ApiSuccess);
}

TEST_F(BenchTest, BridgeBar0DelegatesPinRegisterToTheJtagHandler)
{
    auto bench = make();
    ScopedPlxBackend use(bench);
    PlxDeviceKey k = bench->card(1).bridgeKey();
    PlxDeviceObject dev;
    ASSERT_EQ(PlxPci_DeviceOpen(&k, &dev), ApiSuccess);
    std::shared_ptr<RegisterWindow> bar0;
    ASSERT_EQ(PlxPci_PciBarMap(&dev, 0, &bar0), ApiSuccess);
    bar0->write32(0x1020, 0xFF);
    EXPECT_EQ(bar0->read32(0x1020), 0xF7u);  // TDO (bit 3) reads 0 without a chain

    struct Echo : sim::JtagPinHandler {
        uint32_t last = 0;
        void write(uint32_t w) override { last = w; }
        uint32_t read() override { return kTdoBit | last; }
    };
    auto echo = std::make_shared<Echo>();
    bench->card(1).setJtagPinHandler(echo);
    bar0->write32(0x1020, 0x5);
    EXPECT_EQ(echo->last, 0x5u);
    EXPECT_EQ(bar0->read32(0x1020), 0xDu);
    EXPECT_EQ(PlxPci_PciBarUnmap(&dev, &bar0), ApiSuccess);
    EXPECT_EQ(bar0, nullptr);
}

TEST_F(BenchTest, WindowReadsAllOnesAfterClose)
{
    auto bench = make();
    ScopedPlxBackend use(bench);
    PlxDeviceKey k = bench->card(0).functionKey();
    PlxDeviceObject dev;
    ASSERT_EQ(PlxPci_DeviceOpen(&k, &dev), ApiSuccess);
    std::shared_ptr<RegisterWindow> bar2;
    ASSERT_EQ(PlxPci_PciBarMap(&dev, 2, &bar2), ApiSuccess);
    bar2->write32(0x1010, 77);
    EXPECT_EQ(bar2->read32(0x1010), 77u);
    PlxPci_DeviceClose(&dev);
    EXPECT_EQ(bar2->read32(0x1010), 0xFFFFFFFFu);
}

TEST_F(BenchTest, BadConfigurationNamesTheField)
{
    struct Case {
        const char* json;
        const char* field;
    };
    const Case cases[] = {
        {R"({"cards": [{"model": "vga"}]})", "cards[0].model"},
        {R"({"cards": [{"model": "lvds"}, {"model": "lvds", "memory": 300}]})", "cards[1].memory"},
        {R"({"cards": [{"model": "hdmi-dvi", "inputs": {"hdmi": {"eeprom": "x"}}}]})", "cards[0].inputs.hdmi.eeprom"},
        {R"({"clock": "slow", "cards": []})", "clock"},
        {R"({"cards": 3})", "cards"},
        {R"({"cards": [)", "JSON"},
        {R"({"cards": [{"model": "lvds", "memory": 66e6666}]})", "JSON"},
        {R"({"cards": [{"model": "lvds", "serial": "A"}, {"model": "lvds", "serial": "A"}]})", "cards[1].serial"},
        {R"({"cards": [{"model": "lvds", "mode": 5}]})", "cards[0].mode: expected a string"},
        {"deep", "nested deeper than 32 levels"},
    };
    // Deep enough to overflow the stack of any recursive walk.
    const std::string deep =
        R"({"cards": [{"model": "lvds", "x": )" + std::string(200000, '[') + std::string(200000, ']') + "}]}";
    for (const Case& c : cases) {
        try {
            sim::ParseBenchConfig(std::string(c.json) == "deep" ? deep : c.json);
            ADD_FAILURE() << c.json;
        } catch (const sim::ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

TEST_F(BenchTest, DefaultEdidsAreValidBlocks)
{
    for (auto kind : {sim::EdidKind::Hdmi, sim::EdidKind::Dvi, sim::EdidKind::DisplayPort}) {
        std::vector<uint8_t> e = sim::DefaultEdid(kind);
        ASSERT_EQ(e.size(), kind == sim::EdidKind::Dvi ? 128u : 256u);
        EXPECT_EQ(e[0], 0x00);
        EXPECT_EQ(e[1], 0xFF);
        EXPECT_EQ(e[126], e.size() / 128 - 1);
        for (size_t b = 0; b < e.size(); b += 128) {
            uint8_t sum = 0;
            for (size_t i = 0; i < 128; ++i)
                sum = static_cast<uint8_t>(sum + e[b + i]);
            EXPECT_EQ(sum, 0);
        }
        if (e.size() == 256) {
            EXPECT_EQ(e[128], 0x02);
        }
    }
}

// edid-decode, when installed, is the independent judge of the default EDIDs.
TEST_F(BenchTest, DefaultEdidsPassConformityCheck)
{
    const char* tool = "/usr/bin/edid-decode";
    if (access(tool, X_OK) != 0)
        GTEST_SKIP() << "edid-decode not installed";
    for (auto kind : {sim::EdidKind::Hdmi, sim::EdidKind::Dvi, sim::EdidKind::DisplayPort}) {
        std::vector<uint8_t> e = sim::DefaultEdid(kind);
        std::string path = dir.path() + "/edid.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(e.data()), static_cast<std::streamsize>(e.size()));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string check = "--check";
        char* argv[] = {const_cast<char*>(tool), check.data(), path.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, tool, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << static_cast<int>(kind);
    }
}

}  // namespace
