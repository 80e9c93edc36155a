#pragma once
// Numbered 24-bit RGB frames fed into a display worker at a steady rate from a
// thread of their own, and the time each came home: right after the worker
// handed it to the preview stream. The number rides in the first pixel (R its
// low byte, G its high byte, B a mark), so a preview picture tells which frame
// it carries. Every frame is allocated and touched before the first one goes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/display/DisplayThread.h"
#include "engine/preview/PreviewSurface.h"
#include "trvapi32_props.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline constexpr uint8_t kFrameMark = 0x5A;

// The number of the frame a preview picture (B, G, R, X) carries.
inline std::optional<uint32_t> FrameNumberOf(const trv::PreviewImage& image)
{
    if (!image.pixels || image.pixels[0] != kFrameMark)
        return std::nullopt;
    return image.pixels[2] | static_cast<uint32_t>(image.pixels[1]) << 8;
}

// The p-th quantile (0..1) of the values, 0 for none.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

class FrameFeed {
public:
    FrameFeed(int32_t width, int32_t height, int rate) : rate_(rate)
    {
        // Enough for the worker's queue, the frame it holds and the way home.
        for (int i = 0; i < 8; ++i) {
            auto frame = std::make_unique<trv::FrameDescriptor>();
            frame->AllocateBuffers(width, height, width * height * 3, PIXEL_FORMAT_RGB24);
            std::fill_n(frame->pixels24, static_cast<size_t>(width) * height * 3, 0x40);
            frame->pixelFormat = PIXEL_FORMAT_RGB24;
            frame->bitsPerPixel = 24;
            free_.Push(frame.get());
            frames_.push_back(std::move(frame));
        }
        collector_ = std::thread([this] { Collect(); });
    }
    // The worker must have stopped: its frames come home here.
    ~FrameFeed()
    {
        StopFeeding();
        stopCollecting_.store(true);
        collector_.join();
        while (home_.Pop(0) || free_.Pop(0)) {}
    }
    FrameFeed(const FrameFeed&) = delete;
    FrameFeed& operator=(const FrameFeed&) = delete;

    // Links the worker's output here and starts feeding its input.
    void Start(trv::DisplayThread& display)
    {
        display.SetOutputQueue(&home_);
        trv::FrameQueue* input = display.InputQueue();
        feeder_ = std::thread([this, input] { Feed(input); });
    }
    void StopFeeding()
    {
        stopFeeding_.store(true);
        if (feeder_.joinable())
            feeder_.join();
    }
    // Frames come home noted only while measuring.
    void SetMeasuring(bool on) { measuring_.store(on); }
    std::map<uint32_t, Clock::time_point> Delivered()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return delivered_;
    }
    // Ticks that found no free frame (the worker fell behind).
    int64_t Missed() const { return missed_.load(); }

private:
    // The number in the top left kStampSide x kStampSide pixels: a preview
    // scaled down up to that many times still shows it in its first pixel.
    static constexpr int32_t kStampSide = 8;
    void Stamp(trv::FrameDescriptor& frame, uint32_t number)
    {
        for (int32_t y = 0; y < kStampSide; ++y)
            for (int32_t x = 0; x < kStampSide; ++x) {
                uint8_t* p = frame.pixels24 + 3 * (static_cast<size_t>(y) * frame.width + x);
                p[0] = static_cast<uint8_t>(number);
                p[1] = static_cast<uint8_t>(number >> 8);
                p[2] = kFrameMark;
            }
    }
    void Feed(trv::FrameQueue* input)
    {
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
        Clock::time_point next = Clock::now();
        for (uint32_t number = 1; !stopFeeding_.load(); number = number % 0xFFFF + 1) {
            std::this_thread::sleep_until(next);
            next += period;
            trv::FrameDescriptor* frame = free_.Pop(0);
            if (!frame) {
                missed_.fetch_add(1);
                continue;
            }
            Stamp(*frame, number);
            frame->flags = uint32_t{trv::FRAME_MODE_LIVE} | trv::FRAME_KIND_VIDEO;
            input->Push(frame);
        }
    }
    void Collect()
    {
        while (!stopCollecting_.load())
            if (trv::FrameDescriptor* frame = home_.Pop(50)) {
                const Clock::time_point at = Clock::now();
                if (measuring_.load()) {
                    std::lock_guard<std::mutex> guard(lock_);
                    delivered_[frame->pixels24[0] | static_cast<uint32_t>(frame->pixels24[1]) << 8] = at;
                }
                free_.Push(frame);
            }
    }

    const int rate_;
    std::vector<std::unique_ptr<trv::FrameDescriptor>> frames_;
    trv::FrameQueue home_, free_;
    std::atomic<bool> measuring_{false}, stopFeeding_{false}, stopCollecting_{false};
    std::atomic<int64_t> missed_{0};
    std::mutex lock_;
    std::map<uint32_t, Clock::time_point> delivered_;
    std::thread feeder_, collector_;
};

}  // namespace benchsupport
