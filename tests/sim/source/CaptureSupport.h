#pragma once
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/pci/SystemDeviceEnumerator.h"
#include "device/pci/SystemDevice_PlxSeries.h"
#include "device/hardware/Hardware_TRV.h"
#include "device/hardware/Hardware_TRV04.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/VideoSource.h"
#include "tests/device/cards/CardTestSupport.h"

namespace sourcetest {

// The library's register-level classes drive the model here.
using namespace trv::dev;

inline bool IsCard(SystemDevice* d)
{
    return d->record.deviceType >= 2 && d->record.deviceType <= 4;
}

// The library's hardware objects of a bench's cards, in bench order, made
// as a card open makes them but without the physical device's poll thread,
// whose sleeps would move the test's manual time behind its back.
class CaptureFixture : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        // The library's device table lives in shared memory named after the
        // namespace, which the same test program in another build would
        // share: this process gets its own.
        static const bool once = [] {
            const char* ns = std::getenv("TRV_IPC_NAMESPACE");
            const std::string mine = std::string(ns ? ns : "trvtest_") + std::to_string(getpid()) + "_";
            return setenv("TRV_IPC_NAMESPACE", mine.c_str(), 1) == 0;
        }();
        ASSERT_TRUE(once);
        cardtest::BenchFixture::SetUp();
    }
    void OpenCards()
    {
        enumerator_ = std::make_unique<SystemDeviceEnumerator_Plx>(IsCard);
        devices_.assign(bench_->cardCount(), nullptr);
        hardware_.clear();
        hardware_.resize(bench_->cardCount());
        for (auto& d : enumerator_->Devices()) {
            if (!IsCard(d.get()))
                continue;
            const std::string serial(d->record.serial.data());
            size_t i = 0;
            while (i < bench_->cardCount() && bench_->card(i).spec().serial != serial)
                ++i;
            ASSERT_LT(i, bench_->cardCount()) << "a card of another bench: " << serial;
            ASSERT_GE(d->Claim(), 0);
            devices_[i] = d.get();
            switch (d->record.deviceType) {
                case 2:
                    hardware_[i] = std::make_unique<Hardware_TRV04_LVDS>(d.get());
                    break;
                case 3:
                    hardware_[i] = std::make_unique<Hardware_TRV04_KSTO>(d.get());
                    break;
                default:
                    hardware_[i] = std::make_unique<Hardware_TRV04_DP>(d.get());
                    break;
            }
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < hardware_.size(); ++i) {
            hardware_[i].reset();
            if (devices_[i])
                devices_[i]->Release();
        }
        hardware_.clear();
        devices_.clear();
        enumerator_.reset();
        cardtest::BenchFixture::TearDown();
    }
    Hardware_TRV* hw(size_t i) { return hardware_.at(i).get(); }
    int64_t nowNs() { return bench_->clock().nowNs(); }
    void advanceMs(int ms) { manual_.advance(std::chrono::milliseconds(ms)); }
    // Moves the model's clock to a time of its fault script.
    void advanceToMs(int64_t ms)
    {
        const int64_t nowMs = nowNs() / 1'000'000;
        ASSERT_LE(nowMs, ms) << "the test's steps took longer than its script allows";
        advanceMs(int(ms - nowMs));
    }

    // A store started between fromNs and toNs takes the first frame that
    // begins after its start.
    static bool FirstAfterStart(int64_t frame, int64_t fromNs, int64_t toNs, const sim::VideoMode& m)
    {
        const int64_t period = sim::VideoSource::framePeriodNs(m);
        return frame * period >= fromNs && frame * period < toNs + period;
    }

    // Sets the pixel format and starts a capture of the whole picture (or
    // the crop in force) in one card, as a video start does; the read size.
    int StartCapture(size_t card, int pixelFormat, int mode = 1, bool settle = true)
    {
        CaptureFormat f;
        f.pixelFormat = pixelFormat;
        hw(card)->SetPixelFormat(f);
        hw(card)->df.SetSingleBlockMode(mode != 1);
        hw(card)->arb.singleBlockMode = mode != 1;
        FrameGeometry g;
        g.bytesPerPixel = sim::BytesPerPixel(pixelFormat);
        g.trailerBytes = 32;
        EXPECT_EQ(hw(card)->GetFrameGeometry(&g), 0);
        CaptureRequest r;
        r.mode = mode;
        r.sequence = 1;
        EXPECT_EQ(hw(card)->SetupCapture(r, settle), 0);
        return g.fieldBytes;
    }

    // The continuous-mode read of one card: the stream multiplexer must show
    // a frame and grant the transfer. 1 when no frame is ready.
    int ReadVideo(size_t card, std::vector<uint8_t>& block)
    {
        Hardware_TRV* h = hw(card);
        if (!h->smux.IsReady())
            return 1;
        h->smux.Reset();
        if (!h->smux.SelectVideo())
            return -22;
        return h->ReadBlock(block.data(), int(block.size()));
    }

    static uint32_t FrameOf(const std::vector<uint8_t>& block)
    {
        return sim::TrailerFrame(block.data() + block.size() - 32);
    }

    std::unique_ptr<SystemDeviceEnumerator_Plx> enumerator_;
    std::vector<SystemDevice*> devices_;
    std::vector<std::unique_ptr<Hardware_TRV>> hardware_;
};

}  // namespace sourcetest
