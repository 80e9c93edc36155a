/*
 * Checks the simulated bench through the PlxPci_ API: which functions it lists and in what order,
 * the identity bytes it returns from VPD, the BAR register windows, its configuration error
 * messages and its default EDID blocks. Each fixture test builds a bench with make(), which uses a
 * manual clock and a private state folder. ScopedPlxBackend then installs that bench as the back
 * end for the rest of the scope, so PlxPci_ calls reach the model. The configuration tests compare
 * ConfigError text from ParseBenchConfig or Bench::fromJson, and the EDID tests need no back end.
 */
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

// The fixture's dir is created per test and removed afterwards, so runs never share card state
// files.
class BenchTest : public ::testing::Test {
protected:
    // An empty json selects the default bench config. Any other text goes through Bench::fromJson,
    // which throws ConfigError on bad input.
    std::shared_ptr<Bench> make(const std::string& json = "")
    {
        BenchOptions o;
        // With a manual clock, model time moves only when something advances it.
        o.clock = sim::SimClock::manual();
        o.stateDir = dir.path();
        return json.empty() ? Bench::create(sim::DefaultBenchConfig(), o) : Bench::fromJson(json, o);
    }
    simtest::TempStateDir dir;
};

// Finds index 0, 1, 2 and so on until DeviceFind stops returning ApiSuccess, so with no back end
// the result is empty. The key is refilled with wildcards on each pass because the find writes the
// match into it, and the tests read those fields from the pushed copies.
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

// The default bench lists its four card functions first, then each card's bridge and shadow in the
// same card order, 12 keys in all.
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
        // The pairs start after the four functions: card i's bridge is at 4+2i and its shadow
        // right after it, so card 3 uses keys 10 and 11, the last two.
        const PlxDeviceKey& bridge = keys[4 + 2 * i];
        const PlxDeviceKey& shadow = keys[5 + 2 * i];
        EXPECT_EQ(bridge.plxChip(), 0x8111);
        EXPECT_EQ(shadow.plxChip(), 0);
        // A shadow reports no chip but sits at the same bus, slot and function as its card's own
        // function.
        EXPECT_EQ(shadow.bus(), keys[i].bus());
        EXPECT_EQ(shadow.slot(), keys[i].slot());
        EXPECT_EQ(shadow.function(), keys[i].function());
    }
}

// In this bench the fifth serial character marks each card's role. Array "A" holds the 'M' card
// and then the 'S' card, card 0 is an 'F' card, and an empty array name matches no cards.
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
    // With serviceDriver off there are no shadows, so one card gives just its function and then
    // its bridge.
    ScopedPlxBackend use(make(R"({"serviceDriver": false, "cards": [{"model": "lvds", "serial": "L001F1"}]})"));
    std::vector<PlxDeviceKey> keys = ListAll();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].plxChip(), 0x8111);
}

TEST_F(BenchTest, NoBackendMeansNoDriver)
{
    // When a null back end is installed, the API answers ApiNoActiveDriver instead of finding
    // anything.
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
    // Reads 32 dwords from VPD offset 128 and unpacks each one low byte first, so a dword
    // 0x44332211 yields the bytes 11 22 33 44.
    for (int i = 0; i < 32; ++i) {
        PlxStatus st = ApiFailed;
        uint32_t w = PlxPci_VpdRead(&dev, static_cast<uint16_t>(128 + 4 * i), &st);
        ASSERT_EQ(st, ApiSuccess);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(w >> (8 * b));
    }
    // The block starts with tag 0x82, then a zero byte, then a length byte L, then L name
    // characters. L is 8 here for "TRV04-DP".
    ASSERT_EQ(bytes[0], 0x82);
    ASSERT_EQ(bytes[1], 0);
    int L = bytes[2];
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 3), L), "TRV04-DP");
    // p steps past the name to the 0x90 tag, and then past that tag's three-byte header to the
    // first keyword: with L = 8, p is 11 and then 14.
    int p = 3 + L;
    ASSERT_EQ(bytes[p], 0x90);
    ASSERT_EQ(bytes[p + 1], 0);
    p += 3;
    // Each keyword is two letters, a length byte and that many data bytes. SN holds the serial, so
    // "D001F7" moves p on by 3 + 6 = 9.
    ASSERT_EQ(bytes[p], 'S');
    ASSERT_EQ(bytes[p + 1], 'N');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + p + 3), bytes[p + 2]), "D001F7");
    p += 3 + bytes[p + 2];
    // V0 comes next. Only the bytes at p+4 to p+6 are checked; p+2 and p+3 are left unchecked.
    ASSERT_EQ(bytes[p], 'V');
    ASSERT_EQ(bytes[p + 1], '0');
    EXPECT_EQ(bytes[p + 4], '1');
    EXPECT_EQ(bytes[p + 5], '4');
    EXPECT_EQ(bytes[p + 6], '0');
    // st starts at ApiSuccess, so a read at the misaligned offset 130 that never set the status
    // would fail this check too.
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
    // Writing 0xFF and reading back 0xF7 shows that every one of the low eight bits is kept except
    // bit 3.
    bar0->write32(0x1020, 0xFF);
    EXPECT_EQ(bar0->read32(0x1020), 0xF7u);  // TDO (bit 3) reads 0 without a chain

    // The handler keeps the last pin word and reports it with the TDO bit added, so one read shows
    // both what reached the handler and that reads pass through it.
    struct Echo : sim::JtagPinHandler {
        uint32_t last = 0;
        void write(uint32_t w) override { last = w; }
        uint32_t read() override { return kTdoBit | last; }
    };
    auto echo = std::make_shared<Echo>();
    bench->card(1).setJtagPinHandler(echo);
    // Once the handler is set, writes reach it unchanged. The read then gives kTdoBit | 5 = 0xD,
    // which means kTdoBit is 0x8.
    bar0->write32(0x1020, 0x5);
    EXPECT_EQ(echo->last, 0x5u);
    EXPECT_EQ(bar0->read32(0x1020), 0xDu);
    // Unmapping also clears the caller's pointer.
    EXPECT_EQ(PlxPci_PciBarUnmap(&dev, &bar0), ApiSuccess);
    EXPECT_EQ(bar0, nullptr);
}

// Offset 0x1010 keeps what is written while the device is open. The window object stays usable
// after DeviceClose, but every read from it then gives all ones.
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

// Each input must throw a ConfigError whose text contains the given field or phrase; if parsing
// returns normally, that case fails. The cases cover an unknown model, an out-of-range memory
// size, a bad EEPROM entry, a bad clock, a wrong type, cut-off JSON, a number too big for a
// double, a repeated serial, a value of the wrong type and excessive nesting.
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
            // The "deep" marker stands for the 200000-level document, which is built once outside
            // the table. The parser must refuse it with the 32-level message.
            sim::ParseBenchConfig(std::string(c.json) == "deep" ? deep : c.json);
            ADD_FAILURE() << c.json;
        } catch (const sim::ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

// Every field of the bench file is read once, by one rule: the same value gets
// the same answer whatever else the card names, duplicate keys are refused
// rather than one of them kept, and a number out of range says the range.
TEST_F(BenchTest, EachFieldIsReadByOneRule)
{
    // An empty message means the configuration must be accepted; otherwise the ConfigError text
    // must match it exactly.
    struct Case {
        std::string json;
        std::string message;  // empty: taken
    };
    // card() wraps the given fields into a one-card bench with a fixed serial. The fields must not
    // end with a comma.
    const auto card = [](const std::string& fields) {
        return R"({"cards": [{"serial": "X001F0001", )" + fields + "}]}";
    };
    std::vector<Case> cases = {
        // Duplicate keys, wherever they are.
        {R"({"clock": "fast", "clock": "manual", "cards": []})", "clock: named twice in one object"},
        {card(R"("model": "lvds", "memory": 256, "memory": 512)"), "cards[0].memory: named twice in one object"},
        {card(R"("model": "hdmi-dvi", "inputs": {"hdmi": {}, "hdmi": {}})"),
         "cards[0].inputs.hdmi: named twice in one object"},
        {card(R"("model": "hdmi-dvi", "inputs": {"dvi": {"depth": 8, "depth": 10}})"),
         "cards[0].inputs.dvi.depth: named twice in one object"},
        {card(R"("model": "hdmi-dvi", "inputs": {"hdmi": {"events": [{"at": 1}, {"at": 2, "at": 3}]}})"),
         "cards[0].inputs.hdmi.events[1].at: named twice in one object"},
        {card(R"("model": "lvds", "jtag": {"devices": [{"idcode": 1, "idcode": 2}]})"),
         "cards[0].jtag.devices[0].idcode: named twice in one object"},
        // Numbers out of range say the range, however the number is written.
        {card(R"("model": "lvds", "memory": 1e308)"), "cards[0].memory: 1e+308 is outside 0 to 8192"},
        {card(R"("model": "lvds", "memory": 18446744073709551617)"),
         "cards[0].memory: 1.8446744073709552e+19 is outside 0 to 8192"},
        {card(R"("model": "lvds", "memory": -1)"), "cards[0].memory: -1 is outside 0 to 8192"},
        {card(R"("model": "lvds", "fpgaVersion": 4294967296)"),
         "cards[0].fpgaVersion: 4294967296 is outside 0 to 4294967295"},
        {card(R"("model": "lvds", "fpgaVersion": "0x1FFFFFFFFFFFFFFFF")"),
         "cards[0].fpgaVersion: \"0x1FFFFFFFFFFFFFFFF\" is outside 0 to 4294967295"},
        {card(R"("model": "lvds", "fpgaVersion": "-1")"),
         "cards[0].fpgaVersion: \"-1\" is not a number (0 to 4294967295)"},
        {card(R"("model": "hdmi-dvi", "inputs": {"hdmi": {"depth": 4294967304}})"),
         "cards[0].inputs.hdmi.depth: 4294967304 is outside 6 to 12"},
        {card(R"("model": "hdmi-dvi", "inputs": {"hdmi": {"depth": 8.5}})"),
         "cards[0].inputs.hdmi.depth: 8.5 is not a whole number (6 to 12)"},
        {card(R"("model": "hdmi-dvi", "inputs": {"hdmi": {"audioRate": 1e308}})"),
         "cards[0].inputs.hdmi.audioRate: 1e+308 is outside 32000 to 192000"},
        {card(R"("model": "lvds", "inputs": {"lvds": {"audioRate": 88200}})"),
         "cards[0].inputs.lvds.audioRate: expected 32000, 44100, 48000, 96000 or 192000"},
        {card(R"("model": "hdmi-dvi", "inputs": {"hdmi": {"events": [{"data": [256]}]}})"),
         "cards[0].inputs.hdmi.events[0].data[0]: 256 is outside 0 to 255"},
        {card(R"("model": "lvds", "jtag": {"devices": [{"idcode": 18446744073709551615}]})"),
         "cards[0].jtag.devices[0].idcode: 18446744073709551615 is outside 0 to 4294967295"},
        // The card's mode is named as the card's field.
        {card(R"("model": "lvds", "mode": "1x1p1")"), "cards[0].mode: unknown video mode \"1x1p1\""},
    };
    // pixelsPerClock on each model, with and without a mode.
    for (const char* model : {"hdmi-dvi", "displayport", "lvds"}) {
        // Each model is tried with no mode and with 1280x720p60. In each, pixelsPerClock of 3, 0
        // or "2" is refused, while 2, 1 or no key at all is accepted, adding 3 × 2 × 6 = 36 cases.
        for (const std::string mode : {"", R"("mode": "1280x720p60", )"}) {
            const std::string head = std::string(R"("model": ")") + model + R"(", )" + mode;
            cases.push_back({card(head + R"("pixelsPerClock": 3)"), "cards[0].pixelsPerClock: 3 is outside 1 to 2"});
            cases.push_back({card(head + R"("pixelsPerClock": 0)"), "cards[0].pixelsPerClock: 0 is outside 1 to 2"});
            cases.push_back({card(head + R"("pixelsPerClock": "2")"),
                             "cards[0].pixelsPerClock: expected a number from 1 to 2, found string"});
            cases.push_back({card(head + R"("pixelsPerClock": 2)"), ""});
            cases.push_back({card(head + R"("pixelsPerClock": 1)"), ""});
            // Cutting the trailing ", " from head leaves a card without pixelsPerClock. With a
            // mode set, the mode entry remains as the last field.
            cases.push_back({card(head.substr(0, head.size() - 2)), ""});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::shared_ptr<Bench> bench;
        try {
            bench = make(c.json);
            EXPECT_EQ(c.message, "") << "taken";
        } catch (const sim::ConfigError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            continue;
        }
        // Only an accepted bench that has a card has a signal to check.
        if (!bench || bench->cardCount() == 0)
            continue;
        // What the card measures is what the entry says: a clock of
        // pixelsPerClock pixels (2 on DisplayPort unless told).
        const sim::CardConfig& spec = bench->card(0).spec();
        // 18 is the length of "\"pixelsPerClock\": ", so the next character is the one-digit value
        // (only 1 or 2 get this far). Without the key, DisplayPort defaults to 2 and the other
        // models to 1.
        const std::size_t at = c.json.find("\"pixelsPerClock\": ");
        const int ppc = at != std::string::npos                     ? c.json[at + 18] - '0'
                        : spec.model == sim::CardModel::DisplayPort ? 2
                                                                    : 1;
        EXPECT_EQ(spec.pixelsPerClock, ppc);
        // The 1280x720 mode gives 74.25 MHz and no mode gives 148.5 MHz, divided by pixels per
        // clock. For example, DisplayPort with neither mode nor key gives 148500000 / 2 = 74250000
        // Hz.
        const uint32_t modeClock = c.json.find("1280x720") != std::string::npos ? 74'250'000 : 148'500'000;
        EXPECT_EQ(bench->card(0).signal().pixelClockHz, modeClock / static_cast<uint32_t>(ppc));
    }
}

// DVI's EDID is one 128-byte block, while HDMI's and DisplayPort's are two. Byte 126 counts the
// blocks after the first, so it is 0 or 1, and every block's 128 bytes must sum to 0 modulo 256.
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
            // The second block must begin with 0x02.
            EXPECT_EQ(e[128], 0x02);
        }
    }
}

// edid-decode, when installed, is the independent judge of the default EDIDs.
TEST_F(BenchTest, DefaultEdidsPassConformityCheck)
{
    // The test runs only when the tool is installed and executable, and is skipped otherwise.
    const char* tool = "/usr/bin/edid-decode";
    if (access(tool, X_OK) != 0)
        GTEST_SKIP() << "edid-decode not installed";
    for (auto kind : {sim::EdidKind::Hdmi, sim::EdidKind::Dvi, sim::EdidKind::DisplayPort}) {
        std::vector<uint8_t> e = sim::DefaultEdid(kind);
        std::string path = dir.path() + "/edid.bin";
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // tool reads the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(e.data()), static_cast<std::streamsize>(e.size()));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The tool's stdout and stderr go to /dev/null, so only its exit status counts.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string check = "--check";
        char* argv[] = {const_cast<char*>(tool), check.data(), path.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn runs the tool directly, without a shell, so the path reaches it as a single
        // argument. A case passes only on a normal exit with status 0, and kind is printed as a
        // number to show which EDID failed.
        ASSERT_EQ(posix_spawn(&pid, tool, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << static_cast<int>(kind);
    }
}

}  // namespace
