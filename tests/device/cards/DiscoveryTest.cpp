/*
 * Checks that the first process to enumerate the model bench probes each card function, pairs it
 * with its bridge and publishes a table that later processes read without probing. It also checks
 * that a claim on a card is exclusive across processes, including across pid namespaces, and ends
 * when its holder is killed. Further cases cover a full runtime folder and probes that fail.
 * Forked children report through their exit code: 0 means every check held, and other values name
 * the check that failed.
 */
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "device/pci/SystemDeviceEnumerator.h"
#include "device/pci/SystemDevice_PlxSeries.h"
#include "tests/device/cards/CardTestSupport.h"
#include "tests/support/SmallFolder.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

using testsupport::InChild;

using cardtest::BenchFixture;

// Keeps device types 2 through 4 inclusive; each enumerator here is built with it, and FirstCard
// uses it to pick a card.
bool IsCard(SystemDevice* d)
{
    return d->record.deviceType >= 2 && d->record.deviceType <= 4;
}

// Adds nothing to BenchFixture; each test calls UseBench first, and an empty string selects the
// default bench.
class Discovery : public BenchFixture {};

// Returns the first device in enumeration order that passes IsCard, or nullptr when there is none.
SystemDevice* FirstCard(const SystemDeviceEnumerator& e)
{
    for (auto& d : e.Devices())
        if (IsCard(d.get()))
            return d.get();
    return nullptr;
}

// Pointers do not cross a fork into a new enumerator, so children find the same card by its name;
// returns nullptr when no device has that name.
SystemDevice* Named(const SystemDeviceEnumerator& e, const std::string& name)
{
    for (auto& d : e.Devices())
        if (d->name == name)
            return d.get();
    return nullptr;
}

TEST_F(Discovery, TheFirstProcessProbesPairsAndPublishesTheCards)
{
    UseBench("");
    // Being the first enumerator on this bench, it probes the hardware, which Probed reports.
    SystemDeviceEnumerator_Plx plx(IsCard);
    ASSERT_TRUE(plx.Probed());
    std::map<std::string, SystemDevice_Plx8311*> cards;
    int bridges = 0, shadows = 0;
    for (auto& d : plx.Devices()) {
        if (auto* f = dynamic_cast<SystemDevice_Plx8311*>(d.get()))
            cards[f->record.serial.data()] = f;
        bridges += dynamic_cast<SystemDevice_Plx8111*>(d.get()) != nullptr;
        shadows += dynamic_cast<SystemDevice_PlxShadow*>(d.get()) != nullptr;
    }
    // Asserted rather than expected, because the lookups below assume every card is present.
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(bridges, 4);
    EXPECT_EQ(shadows, 4);
    struct Expect {
        const char* serial;
        int type;
        int32_t fpga;
    } expect[] = {
        {"K001F0101", 3, 0x00150002},
        {"D001F0201", 4, 0x000A0002},
        {"L001M0301", 2, 0x000E0002},
        {"L001S0302", 2, 0x000E0002},
    };
    for (const Expect& e : expect) {
        // operator[] inserts nullptr for a serial that was never found, hence the assertion on the
        // next line.
        SystemDevice_Plx8311* f = cards[e.serial];
        ASSERT_NE(f, nullptr) << e.serial;
        EXPECT_EQ(f->record.deviceType, e.type) << e.serial;
        EXPECT_EQ(f->record.fpgaVersion, e.fpga) << e.serial;
        EXPECT_EQ(f->capabilities.memorySize, 4096u) << e.serial;
        EXPECT_EQ(f->capabilities.maxPixelClock, 165000000u) << e.serial;
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(f->record.deviceName.data()).rfind("Plx8311_v640-", 0), 0u) << e.serial;
        // Each card function is paired with its own bridge, whose BAR 0 carries the JTAG pins.
        ASSERT_NE(f->companion, nullptr) << e.serial;
        // The companion's key must equal the bridge key the bench assigned to that serial's card.
        EXPECT_TRUE(f->companion->Key() == bench_->cardBySerial(e.serial)->bridgeKey()) << e.serial;
        EXPECT_FALSE(f->claimed) << "a probe releases what it claimed";
    }

    // Another process opens the table: it sees the four cards without probing.
    int rc = InChild([&] {
        // With a null backend, anything this child sees can only come from the published table.
        ScopedPlxBackend noHardware(nullptr);
        SystemDeviceEnumerator_Plx other(IsCard);
        if (other.Probed() || other.Devices().size() != 4)
            return 1;
        for (auto& d : other.Devices()) {
            auto* f = dynamic_cast<SystemDevice_Plx8311*>(d.get());
            // The cards map reaches the child as a copy made by fork; a loaded entry must not be
            // marked probed.
            if (!f || f->probed || cards.count(f->record.serial.data()) == 0)
                return 2;
            if (f->record.fpgaVersion != cards[f->record.serial.data()]->record.fpgaVersion)
                return 3;
            // No bridges in a process that loaded the table: no updates from here.
            if (f->UpdateFirmware("/nonexistent.vxf") != -54)
                return 4;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(Discovery, ACardClaimedInOneProcessIsBusyInTheOther)
{
    UseBench("");
    SystemDeviceEnumerator_Plx plx(IsCard);
    SystemDevice* card = FirstCard(plx);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->Claim(), 0);
    // A second claim from the same process also gets -8, the same result another process gets.
    EXPECT_EQ(card->Claim(), -8);
    std::string name = card->name;
    auto tryOpen = [&] {
        SystemDeviceEnumerator_Plx other(IsCard);
        SystemDevice* same = Named(other, name);
        // 0 when the other process sees the card busy, 1 when its claim succeeded, 2 when the card
        // was not found.
        return !same ? 2 : same->Claim() == -8 ? 0 : 1;
    };
    EXPECT_EQ(InChild(tryOpen), 0);
    EXPECT_EQ(card->Release(), 0);
    // Releasing a card that is no longer claimed gives -9.
    EXPECT_EQ(card->Release(), -9);
    // Now tryOpen must report 1: the claim succeeds, and the child's exit ends it.
    EXPECT_EQ(InChild([&] { return tryOpen() == 1 ? 0 : 1; }), 0) << "free again after the release";
}

TEST_F(Discovery, ACardHeldByAKilledProcessOpensAgain)
{
    UseBench("");
    SystemDeviceEnumerator_Plx plx(IsCard);
    SystemDevice* card = FirstCard(plx);
    ASSERT_NE(card, nullptr);
    std::string name = card->name;
    int rc = InChild([&] {
        SystemDeviceEnumerator_Plx other(IsCard);
        SystemDevice* same = Named(other, name);
        // SIGKILL runs no cleanup, so the card is still claimed when the process dies.
        if (same && same->Claim() == 0)
            raise(SIGKILL);  // ends holding the card
        return 1;
    });
    // A child that dies on a signal reports 128 plus the signal number.
    EXPECT_EQ(rc, 128 + SIGKILL);
    // The dead process's claim does not block a new claim.
    EXPECT_EQ(card->Claim(), 0);
    EXPECT_EQ(card->Release(), 0);
}

// One process at a time, also when the two run in different pid namespaces
// (a sandboxed program, a container sharing the folder): a capturing
// process's card is busy to a process that cannot see its id, and the other
// way round.
TEST_F(Discovery, ACapturingProcessKeepsItsCardFromAProcessInAnotherPidNamespace)
{
    UseBench("");
    // The API card number passed to every open below.
    constexpr int kHdmi = 1;
    // Opens the HDMI/DVI card's video (the claim a capture holds); reports
    // '1' on success and waits for the word to close.
    auto capture = [](int said, int go) {
        void* handle = nullptr;
        char c = 'x';
        if (TRVAPI_Initialize() == 0 && TRVAPI_Device_GetSourceHandle(kHdmi, 0, 0, &handle) >= 0)
            c = '1';
        (void)!write(said, &c, 1);
        (void)!read(go, &c, 1);
        TRVAPI_Uninitialize();
        return 0;
    };
    // Returns 0 only when the open fails with ERR_DEVICE_ALREADY_OPEN; a failed initialise or a
    // successful open both give 1.
    auto tryOpen = [] {
        void* handle = nullptr;
        const int init = TRVAPI_Initialize();
        const int rc = init != 0 ? init : TRVAPI_Device_GetSourceHandle(kHdmi, 0, 0, &handle);
        TRVAPI_Uninitialize();
        return rc == ERR_DEVICE_ALREADY_OPEN ? 0 : 1;
    };
    for (const bool holderInNamespace : {false, true}) {
        SCOPED_TRACE(holderInNamespace ? "the capturing process in its own pid namespace"
                                       : "the opening process in its own pid namespace");
        int said[2], go[2];
        ASSERT_EQ(pipe(said), 0);
        ASSERT_EQ(pipe(go), 0);
        // A plain fork rather than InChild, because the holder must stay alive while this process
        // runs the second open.
        pid_t holder = fork();
        if (holder == 0) {
            close(said[0]);
            close(go[1]);  // so that the holder sees the test end
            // _exit keeps the child from returning into the test framework.
            _exit(holderInNamespace ? testsupport::InNewPidNamespace([&] { return capture(said[1], go[0]); })
                                    : capture(said[1], go[0]));
        }
        close(said[1]);
        close(go[0]);
        // Kills and reaps the holder if an assertion returns early; setting pid to 0 later disarms
        // it.
        struct Reap {  // a failed assertion must not leave the holder behind
            pid_t pid;
            ~Reap()
            {
                if (pid > 0 && kill(pid, SIGKILL) == 0)
                    waitpid(pid, nullptr, 0);
            }
        } reap{holder};
        char c = 0;
        // Reading nothing means the holder ended without reporting, which is taken to mean no pid
        // namespace could be made.
        if (read(said[0], &c, 1) != 1)
            GTEST_SKIP() << testsupport::kNoPidNamespaceWhy;
        ASSERT_EQ(c, '1');
        // The opener runs on the other side of the namespace from the holder.
        const int rc = holderInNamespace ? InChild(tryOpen) : testsupport::InNewPidNamespace(tryOpen);
        if (rc == testsupport::kNoPidNamespace)
            GTEST_SKIP() << testsupport::kNoPidNamespaceWhy;
        EXPECT_EQ(rc, 0) << "the card opened twice";
        // The word lets the holder close its handle and exit.
        ASSERT_EQ(write(go[1], "g", 1), 1);
        int status = 0;
        EXPECT_EQ(waitpid(holder, &status, 0), holder);
        reap.pid = 0;
        close(said[0]);
        close(go[1]);
    }
}

// A runtime folder with too little room for the shared objects: the start
// fails with the folder, the object and the reason, and never faults.
TEST_F(Discovery, AFullRuntimeFolderFailsTheStartWithItsReason)
{
    UseBench("");
    // mkdtemp replaces the trailing Xs in place, which is why the name is a writable array.
    char made[] = "/tmp/trv-full-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    testing::internal::CaptureStderr();
    // The callback runs inside the small folder's setup and returns 0 only when initialisation
    // fails with ERR_GENERIC.
    const int rc = testsupport::WithSmallFolder(folder, 64, [&] {
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        // Fills the folder until only 24 * 1024 is left.
        if (!testsupport::FillLeaving(folder, 24 * 1024))
            return 1;
        return TRVAPI_Initialize() == ERR_GENERIC ? 0 : 2;
    });
    // stderr is captured around the whole attempt so the failure message can be searched.
    const std::string log = testing::internal::GetCapturedStderr();
    rmdir(made);
    if (rc == testsupport::kNoSmallFolder)
        GTEST_SKIP() << testsupport::kNoSmallFolderWhy;
    EXPECT_EQ(rc, 0) << "1: set-up, 2: not -1; 128+7: SIGBUS\n" << log;
    // The message must name the trv-ipc folder under the runtime folder, together with the
    // system's reason.
    EXPECT_NE(log.find("cannot be made in " + folder + "/trv-ipc: No space left on device"), std::string::npos) << log;
}

TEST_F(Discovery, FunctionsWhoseProbeFailsAreLeftOut)
{
    // The first card's VPD has a wrong byte 1; the second has an unknown device id.
    UseBench(R"({ "cards": [
        { "model": "hdmi-dvi", "serial": "BADVPD", "vpd": "821000" },
        { "model": "displayport", "serial": "D001F0201" } ] })");
    // Only the DisplayPort card should appear as a card function; the card with the bad VPD is
    // dropped.
    SystemDeviceEnumerator_Plx plx(IsCard);
    int cards = 0;
    for (auto& d : plx.Devices()) {
        auto* f = dynamic_cast<SystemDevice_Plx8311*>(d.get());
        if (!f)
            continue;
        ++cards;
        EXPECT_STREQ(f->record.serial.data(), "D001F0201");
    }
    EXPECT_EQ(cards, 1);
}

TEST_F(Discovery, WithoutTheServiceDriverNoCardHasABridgeCompanion)
{
    // With the service driver disabled, the card is still listed but has no bridge companion.
    UseBench(R"({ "serviceDriver": false, "cards": [ { "model": "lvds", "serial": "L001F0301" } ] })");
    SystemDeviceEnumerator_Plx plx(IsCard);
    int cards = 0;
    for (auto& d : plx.Devices()) {
        if (auto* f = dynamic_cast<SystemDevice_Plx8311*>(d.get())) {
            ++cards;
            // -54, the same result the first test gets in a process with no bridges.
            EXPECT_EQ(f->UpdateFirmware("/nonexistent.vxf"), -54);
        }
    }
    EXPECT_EQ(cards, 1);
}

}  // namespace

}  // namespace trv::dev
