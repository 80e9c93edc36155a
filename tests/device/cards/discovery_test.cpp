#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "device/discovery/SystemDeviceEnumerator.h"
#include "device/discovery/SystemDevice_PlxSeries.h"
#include "tests/device/cards/CardTestSupport.h"

namespace {

using testsupport::InChild;

using cardtest::BenchFixture;

bool IsCard(SystemDevice* d)
{
    return d->record.deviceType >= 2 && d->record.deviceType <= 4;
}

class Discovery : public BenchFixture {};

SystemDevice* FirstCard(const SystemDeviceEnumerator& e)
{
    for (auto& d : e.Devices())
        if (IsCard(d.get()))
            return d.get();
    return nullptr;
}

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
        SystemDevice_Plx8311* f = cards[e.serial];
        ASSERT_NE(f, nullptr) << e.serial;
        EXPECT_EQ(f->record.deviceType, e.type) << e.serial;
        EXPECT_EQ(f->record.fpgaVersion, e.fpga) << e.serial;
        EXPECT_EQ(f->capabilities.memorySize, 4096u) << e.serial;
        EXPECT_EQ(f->capabilities.maxPixelClock, 165000000u) << e.serial;
        EXPECT_EQ(std::string(f->record.deviceName.data()).rfind("Plx8311_v640-", 0), 0u) << e.serial;
        // Each card function is paired with its own bridge, whose BAR 0 carries the JTAG pins.
        ASSERT_NE(f->companion, nullptr) << e.serial;
        EXPECT_TRUE(f->companion->Key() == bench_->cardBySerial(e.serial)->bridgeKey()) << e.serial;
        EXPECT_FALSE(f->claimed) << "a probe releases what it claimed";
    }

    // Another process opens the table: it sees the four cards without probing.
    int rc = InChild([&] {
        ScopedPlxBackend noHardware(nullptr);
        SystemDeviceEnumerator_Plx other(IsCard);
        if (other.Probed() || other.Devices().size() != 4)
            return 1;
        for (auto& d : other.Devices()) {
            auto* f = dynamic_cast<SystemDevice_Plx8311*>(d.get());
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
    EXPECT_EQ(card->Claim(), -8);
    std::string name = card->name;
    auto tryOpen = [&] {
        SystemDeviceEnumerator_Plx other(IsCard);
        SystemDevice* same = Named(other, name);
        return !same ? 2 : same->Claim() == -8 ? 0 : 1;
    };
    EXPECT_EQ(InChild(tryOpen), 0);
    EXPECT_EQ(card->Release(), 0);
    EXPECT_EQ(card->Release(), -9);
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
        if (same && same->Claim() == 0)
            raise(SIGKILL);  // ends holding the card
        return 1;
    });
    EXPECT_EQ(rc, 128 + SIGKILL);
    EXPECT_EQ(card->Claim(), 0);
    EXPECT_EQ(card->Release(), 0);
}

TEST_F(Discovery, FunctionsWhoseProbeFailsAreLeftOut)
{
    // The first card's VPD has a wrong byte 1; the second has an unknown device id.
    UseBench(R"({ "cards": [
        { "model": "hdmi-dvi", "serial": "BADVPD", "vpd": "821000" },
        { "model": "displayport", "serial": "D001F0201" } ] })");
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
    UseBench(R"({ "serviceDriver": false, "cards": [ { "model": "lvds", "serial": "L001F0301" } ] })");
    SystemDeviceEnumerator_Plx plx(IsCard);
    int cards = 0;
    for (auto& d : plx.Devices()) {
        if (auto* f = dynamic_cast<SystemDevice_Plx8311*>(d.get())) {
            ++cards;
            EXPECT_EQ(f->UpdateFirmware("/nonexistent.vxf"), -54);
        }
    }
    EXPECT_EQ(cards, 1);
}

}  // namespace
