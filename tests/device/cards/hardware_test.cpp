#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "device/discovery/SystemDeviceEnumerator.h"
#include "device/discovery/SystemDevice_PlxSeries.h"
#include "device/hardware/Hardware_TRV.h"
#include "device/physical/PhysicalDevice_TRV04.h"
#include "sim/timing/SignalFromMode.h"
#include "sim/timing/VideoMode.h"
#include "tests/device/cards/CardTestSupport.h"

namespace {

bool IsCard(SystemDevice* d)
{
    return d->record.deviceType >= 2 && d->record.deviceType <= 4;
}

class CardHardware : public cardtest::BenchFixture {
protected:
    // Discovers the bench and makes the physical device of its first card.
    std::unique_ptr<PhysicalDevice_TRV> FirstCard()
    {
        enumerator_ = std::make_unique<SystemDeviceEnumerator_Plx>(IsCard);
        for (auto& d : enumerator_->Devices()) {
            if (!IsCard(d.get()))
                continue;
            switch (d->record.deviceType) {
                case 2:
                    return std::make_unique<PhysicalDevice_TRV04_LVDS>(d.get());
                case 3:
                    return std::make_unique<PhysicalDevice_TRV04_KSTO>(d.get());
                default:
                    return std::make_unique<PhysicalDevice_TRV04_DP>(d.get());
            }
        }
        return nullptr;
    }
    void TearDown() override
    {
        enumerator_.reset();
        cardtest::BenchFixture::TearDown();
    }

    std::unique_ptr<SystemDeviceEnumerator_Plx> enumerator_;
};

TEST_F(CardHardware, MeasuredTimingGivesBackTheSourceMode)
{
    struct Case {
        const char* model;
        const char* mode;
        int pixelsPerClock;
    } cases[] = {
        {"hdmi-dvi", "640x480p60", 1},  // negative syncs
        {"hdmi-dvi", "1920x1080p60", 1},    {"hdmi-dvi", "1920x1080i60", 1},
        {"displayport", "3840x2160p30", 2}, {"lvds", "1920x1200p60", 2},  // dual link
        {"lvds", "1280x1024p60", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.mode);
        const sim::VideoMode mode = *sim::FindVideoMode(c.mode);
        UseBench(std::string(R"({ "cards": [ { "model": ")") + c.model + R"(", "serial": "X001F0001", "mode": ")" +
                 c.mode + R"(", "pixelsPerClock": )" + std::to_string(c.pixelsPerClock) + " } ] }");
        auto card = FirstCard();
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(card->Open(), 0);
        Hardware_TRV* hw = card->Hardware();
        ASSERT_NE(hw, nullptr);
        hw->pixelsPerClock = c.pixelsPerClock;
        VideoTiming t;
        ASSERT_EQ(hw->GetTiming(&t), 0);
        EXPECT_NEAR(t.pixelClock, int(mode.pixelClockHz), 1100 * c.pixelsPerClock);
        EXPECT_EQ(t.hActive, int(mode.hActive));
        EXPECT_EQ(t.hTotal, int(mode.hTotal()));
        EXPECT_EQ(t.hSyncWidth, int(mode.hSync));
        EXPECT_EQ(t.hFrontPorch, int(mode.hFront));
        EXPECT_EQ(t.hBackPorch, int(mode.hBack));
        EXPECT_EQ(t.hSyncPositive, mode.hSyncPositive ? 1 : 0);
        EXPECT_EQ(t.vSyncPositive, mode.vSyncPositive ? 1 : 0);
        EXPECT_EQ(t.vSyncWidth, int(mode.vSync));
        EXPECT_EQ(t.vTotal, int(mode.vTotal()));
        EXPECT_EQ(t.vActive, int(mode.frameLines()));
        EXPECT_EQ(t.vActiveEven, int(mode.vActive));
        EXPECT_EQ(t.interlaced, mode.interlaced ? 1 : 0);
        if (!mode.interlaced) {
            EXPECT_EQ(t.vFrontPorch, int(mode.vFront));
            EXPECT_EQ(t.vBackPorch, int(mode.vBack));
        }
        const double rate = double(t.pixelClock) / mode.hTotal() / mode.vTotal() * 1000;
        EXPECT_EQ(t.frameRate, int(rate));
        EXPECT_NEAR(t.frameRate, double(mode.pixelClockHz) / mode.hTotal() / mode.vTotal() * 1000, 20);

        FrameGeometry g;
        g.bytesPerPixel = 3;
        g.trailerBytes = 32;
        ASSERT_EQ(hw->GetFrameGeometry(&g), 0);
        EXPECT_EQ(g.frameWidth, int(mode.hActive));
        EXPECT_EQ(g.frameHeight, int(mode.frameLines()));
        EXPECT_EQ(g.frameBytes, 3 * int(mode.hActive * mode.frameLines()) + 32);
        EXPECT_EQ(card->Close(), 0);
        card.reset();
        enumerator_.reset();
        backend_.reset();
    }
}

TEST_F(CardHardware, CropIsCheckedAgainstTheInputAndSwitchedOffWhenTheInputShrinks)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "X001F0001", "mode": "1920x1080i60" } ] })");
    auto card = FirstCard();
    ASSERT_EQ(card->Open(), 0);
    Hardware_TRV* hw = card->Hardware();
    int invalidCalls = 0;
    hw->SetCropInvalidCallback([&] { ++invalidCalls; });

    CaptureFormat f;
    f.cropEnabled = 1;
    f.cropWidth = 1920;
    f.cropHeight = 1080;
    EXPECT_EQ(hw->SetCrop(f, 2), 0);
    EXPECT_EQ(hw->crop.cropWidth, 960) << "width per card";
    EXPECT_EQ(hw->crop.cropHeight, 540) << "height per field";

    CaptureFormat tooBig = f;
    tooBig.cropLeft = 1;
    EXPECT_EQ(hw->SetCrop(tooBig, 1), -57);
    EXPECT_EQ(hw->crop.cropWidth, 960) << "a refused crop leaves the old one";

    hw->PollTiming();
    EXPECT_EQ(invalidCalls, 0);
    // The source switches to a smaller mode: the next poll turns the crop off.
    {
        sim::SimCard& simCard = bench_->card(0);
        std::lock_guard<std::recursive_mutex> lock(simCard.lock());
        sim::VideoMode small = *sim::FindVideoMode("640x480p60");
        sim::ApplyVideoMode(small, 1, &simCard.signal());
    }
    hw->PollTiming();
    EXPECT_EQ(hw->crop.cropEnabled, 0);
    EXPECT_EQ(invalidCalls, 1);
    hw->PollTiming();
    EXPECT_EQ(invalidCalls, 1) << "reported once";
}

TEST_F(CardHardware, CardInformation)
{
    UseBench(R"({ "cards": [ { "model": "displayport", "serial": "D001F0201", "product": "TRV04-DP-LONGNAME" } ] })");
    auto card = FirstCard();
    ASSERT_NE(card, nullptr);
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    const int needed = int(std::strlen("TRV04-DP-LONGNAME")) + 1;
    EXPECT_EQ(card->GetInfo(CARD_INFO_PRODUCT_NAME, 0, nullptr), needed);
    EXPECT_EQ(card->GetInfo(CARD_INFO_PRODUCT_NAME, 3, buf), -2);
    EXPECT_EQ(buf[0], 'x') << "untouched";
    EXPECT_EQ(card->GetInfo(CARD_INFO_PRODUCT_NAME, needed, buf), 0);
    EXPECT_STREQ(buf, "TRV04-DP-LONGNAME");
    EXPECT_EQ(buf[needed], 'x') << "nothing beyond the terminator";

    int v = 0;
    EXPECT_EQ(card->GetInfo(CARD_INFO_FPGA_VERSION, 4, nullptr), -2);
    EXPECT_EQ(card->GetInfo(CARD_INFO_FPGA_VERSION, 2, &v), -2);
    EXPECT_EQ(card->GetInfo(CARD_INFO_FPGA_VERSION, 0, nullptr), 4);
    EXPECT_EQ(card->GetInfo(CARD_INFO_FPGA_VERSION, 4, &v), 0);
    EXPECT_EQ(v, 0x000A0002);
    EXPECT_EQ(card->GetInfo(CARD_INFO_VERSION_OK, 4, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(card->GetInfo(CARD_INFO_DP_8, 0, nullptr), 0);
    EXPECT_EQ(card->GetInfo(CARD_INFO_DP_9, 4, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(card->GetInfo(11, 4, &v), -2);
    EXPECT_EQ(card->GetInfo(CARD_INFO_REPROBE, 0, nullptr), 0);

    // Opening twice claims once; a reprobe of the open card shares its mailbox.
    ASSERT_EQ(card->Open(), 0);
    EXPECT_EQ(card->Open(), 0);
    EXPECT_EQ(card->GetInfo(CARD_INFO_REPROBE, 0, nullptr), 0);
    EXPECT_EQ(card->GetInfo(CARD_INFO_FPGA_VERSION, 4, &v), 0);
    EXPECT_EQ(v, 0x000A0002);
    EXPECT_EQ(card->Close(), 0);
    EXPECT_EQ(card->Close(), 0);
}

TEST_F(CardHardware, CaptureSetUpWritesTheFrameStoreLayout)
{
    struct Case {
        int memory;
        uint32_t cfg1, slots, pagesPerFrame, firstPage;
    } cases[] = {{256, 0x00F, 31, 64, 64}, {4096, 0x10F, 511, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "mode": "1920x1080p60", "memory": )" +
                 std::to_string(c.memory) + " } ] }");
        auto card = FirstCard();
        ASSERT_EQ(card->Open(), 0);
        CaptureFormat f;
        f.pixelFormat = PIXEL_FORMAT_RGB24;
        card->Hardware()->SetPixelFormat(f);
        sim::AccessLog& log = bench_->card(0).accessLog();
        log.clear();
        log.setEnabled(true);
        CaptureRequest request;
        ASSERT_EQ(card->Hardware()->SetupCapture(request, false), 0);
        log.setEnabled(false);
        std::map<uint32_t, uint32_t> written;
        std::vector<uint32_t> commands;
        for (const sim::RegisterAccess& a : log.entries()) {
            if (!a.write)
                continue;
            written[a.offset] = a.value;
            if (a.offset == 0x10004)
                commands.push_back(a.value);
        }
        EXPECT_EQ(written[0x10030], c.cfg1);
        EXPECT_EQ(written[0x10038], 480u * 1080 / 2 + 1 - 1) << "frame words - 1";
        EXPECT_EQ(written[0x10034], c.slots - 1);
        for (uint32_t i = 0; i < c.slots; i += c.slots - 1)
            EXPECT_EQ(written[0x11000 + 4 * i], c.firstPage + i * c.pagesPerFrame) << "slot " << i;
        EXPECT_EQ(written.count(0x11000 + 4 * c.slots), 0u) << "no slot beyond the last";
        EXPECT_EQ(commands, (std::vector<uint32_t>{2, 0x10})) << "halt, then run continuously";
        EXPECT_EQ(written[0x01014], 1920u) << "active window width";
        card->Close();
        card.reset();
        enumerator_.reset();
        backend_.reset();
    }
}

TEST_F(CardHardware, OpeningWaitsForTheCardToSettleAfterItsReset)
{
    struct Case {
        const char* model;
        int readyMs;
        int expected;
    } cases[] = {
        {"hdmi-dvi", 150, 0},     // settles 200 ms
        {"hdmi-dvi", 400, -44},   // still starting: the sync status reads all ones
        {"displayport", 650, 0},  // settles 700 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " ready after " + std::to_string(c.readyMs));
        UseBench(std::string(R"({ "cards": [ { "model": ")") + c.model +
                 R"(", "serial": "X001F0001", "readyAfterResetMs": )" + std::to_string(c.readyMs) + " } ] }");
        auto card = FirstCard();
        ASSERT_EQ(card->Open(), 0);
        VideoTiming t;
        EXPECT_EQ(card->Hardware()->GetTiming(&t), c.expected);
        card->Close();
        card.reset();
        enumerator_.reset();
        backend_.reset();
    }
}

TEST_F(CardHardware, OnlyDisplayPortCardsAnswerTheirExtraIds)
{
    UseBench(R"({ "cards": [ { "model": "lvds", "serial": "L001F0301" } ] })");
    auto card = FirstCard();
    int v = 0;
    EXPECT_EQ(card->GetInfo(CARD_INFO_DP_8, 0, nullptr), -2);
    EXPECT_EQ(card->GetInfo(CARD_INFO_DP_9, 4, &v), -2);
}

TEST_F(CardHardware, AnUnansweredVersionQueryFailsTheVersionCheck)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "fpgaVersion": "0x00140001" } ] })");
    auto card = FirstCard();
    int v = 0;
    EXPECT_EQ(card->GetInfo(CARD_INFO_VERSION_OK, 4, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(card->CheckFpgaVersion());
}

TEST_F(CardHardware, DmaReadsRecoverFromTheirFaults)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101" } ] })");
    auto card = FirstCard();
    ASSERT_EQ(card->Open(), 0);
    std::vector<uint8_t> block(4096 + 32);
    sim::PciFaults& faults = bench_->card(0).pciFaults();
    struct Case {
        const char* what;
        int sim::PciFaults::*fault;
        int expected;
        int64_t atLeastMs;
    } cases[] = {
        {"channel open fails", &sim::PciFaults::dmaOpenFails, -50, 1000},
        {"properties fail", &sim::PciFaults::dmaPropertiesFail, -50, 0},
        {"transfer times out", &sim::PciFaults::dmaTransferTimesOut, -58, 5000},
        {"close finds a transfer running", &sim::PciFaults::dmaCloseInProgress, -51, 1000},
    };
    EXPECT_EQ(card->Hardware()->ReadBlock(block.data(), int(block.size())), 0);
    for (const Case& c : cases) {
        faults.*c.fault = 1;
        const auto before = manual_.elapsed();
        EXPECT_EQ(card->Hardware()->ReadBlock(block.data(), int(block.size())), c.expected) << c.what;
        EXPECT_GE((manual_.elapsed() - before).count(), c.atLeastMs) << c.what;
        EXPECT_EQ(card->Hardware()->ReadBlock(block.data(), int(block.size())), 0) << c.what << ": the next read works";
    }
}

}  // namespace
