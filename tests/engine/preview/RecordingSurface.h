#pragma once
#include "engine/preview/PreviewSurface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "tests/support/SafetyNet.h"

namespace trv::testing {

// A preview surface that counts sample arrivals (and of them new pictures)
// and keeps a copy of the last picture it was asked to present.
class RecordingSurface final : public PreviewSurface {
public:
    void SampleReady(bool newPicture) override
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++samples_;
            newPictures_ += newPicture ? 1 : 0;
            lastSampleAt_ = std::chrono::steady_clock::now();
        }
        arrived_.notify_all();
    }

    void Present(const PreviewImage& image) override
    {
        ++presents;
        width = image.width;
        height = image.height;
        pixels.resize(static_cast<size_t>(image.width) * image.height);
        for (int32_t y = 0; y < image.height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * image.width],
                        image.pixels + static_cast<size_t>(y) * image.stride, static_cast<size_t>(image.width) * 4);
    }

    int samples()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return samples_;
    }
    int newPictures()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return newPictures_;
    }

    // When the last sample arrived.
    std::chrono::steady_clock::time_point lastSampleAt()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lastSampleAt_;
    }

    // Waits until more than `seen` samples arrived; false after `limit`.
    bool WaitForSampleAfter(int seen, std::chrono::milliseconds limit = testsupport::kSafetyNet)
    {
        std::unique_lock<std::mutex> guard(lock_);
        return arrived_.wait_for(guard, limit, [&] { return samples_ > seen; });
    }

    // The last presented picture: 32-bit pixels (B | G << 8 | R << 16), rows top first.
    int presents = 0;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    int samples_ = 0;
    int newPictures_ = 0;
    std::chrono::steady_clock::time_point lastSampleAt_;
};

}  // namespace trv::testing
