#include "engine/compare/CompareThread.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "trvapi32_props.h"

namespace trv {
namespace {

// Program-wide numbers of the snapshots the compare makes; never reset.
std::atomic<uint32_t> nextErrorImage{0};
std::atomic<uint32_t> nextCumulation{0};

// The compare works in whole groups of eight pixels with three spare lines,
// so its buffers are rounded up to them.
std::size_t BufferBytes(int32_t width, int32_t height, bool deep)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * (static_cast<std::size_t>(height) + 3);
    return (pixels + 7) / 8 * 24 * (deep ? 2 : 1);
}

// One sample of a snapshot as the reference holds it: 8-bit samples widen
// to the high byte, 16-bit ones narrow to it.
void CopySample(const uint8_t* from, bool fromDeep, uint8_t* to, bool toDeep)
{
    if (fromDeep == toDeep) {
        std::memcpy(to, from, toDeep ? 2 : 1);
    } else if (toDeep) {
        to[0] = 0;
        to[1] = from[0];
    } else {
        to[0] = from[1];
    }
}

}  // namespace

CompareThread::CompareThread(SnapshotStore& snapshots, GuiDispatcher* gui, UiPrompts* prompts)
    : RingStage(
          "Compare", [this](int32_t iteration, int32_t) { return Step(iteration); }, gui, prompts),
      snapshots_(snapshots)
{
}

CompareThread::~CompareThread()
{
    StopThread();
}

void CompareThread::FreeBuffers()
{
    std::vector<uint8_t>().swap(reference_);
    std::vector<uint8_t>().swap(error_);
    std::vector<uint8_t>().swap(accumulation_);
}

bool CompareThread::SetReference(const SnapshotDescriptor& snapshot, int32_t width, int32_t height, bool highlight,
                                 bool saveErrorImages, bool deep, uint16_t maskR, uint16_t maskG, uint16_t maskB)
{
    ScopedPause pause(*thread_);
    FreeBuffers();
    active_ = false;
    if (width <= 0 || height <= 0)
        return false;
    try {
        const std::size_t bytes = BufferBytes(width, height, deep);
        reference_.assign(bytes, 0);
        error_.assign(bytes, 0);
        accumulation_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        FreeBuffers();
        return false;
    }
    width_ = width;
    height_ = height;
    deep_ = deep;
    active_ = true;

    const std::size_t to = deep ? 2 : 1;
    const std::size_t from = snapshot.deep ? 2 : 1;
    const int32_t lines = std::min(height, snapshot.height);
    const int32_t columns = std::min(width, snapshot.width);
    for (int32_t y = 0; y < lines; ++y) {
        const std::size_t source = static_cast<std::size_t>(y) * static_cast<std::size_t>(snapshot.width) * 3;
        // A snapshot shorter than it claims gives what it holds.
        if ((source + static_cast<std::size_t>(columns) * 3) * from > snapshot.pixels.size())
            break;
        const std::size_t target = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (std::size_t s = 0; s < static_cast<std::size_t>(columns) * 3; ++s)
            CopySample(&snapshot.pixels[(source + s) * from], snapshot.deep != 0, &reference_[(target + s) * to], deep);
    }

    masks_ = {maskR, maskG, maskB};
    highlight_ = highlight;
    saveErrorImages_ = saveErrorImages;
    std::lock_guard<std::mutex> guard(resultsLock_);
    results_ = CompareResults{};
    return true;
}

void CompareThread::SetMode(int32_t mode)
{
    ScopedPause pause(*thread_);
    mode_ = mode;
}

void CompareThread::Skip(FrameDescriptor& frame)
{
    frame.flags &= ~FRAME_COMPARE;
}

void CompareThread::SetResultsCallback(std::function<void()> callback)
{
    ScopedPause pause(*thread_);
    resultsCallback_ = std::move(callback);
}

void CompareThread::SetSnapshotCallback(std::function<void()> callback)
{
    ScopedPause pause(*thread_);
    snapshotCallback_ = std::move(callback);
}

void CompareThread::SetSizeMismatchCallback(std::function<void()> callback)
{
    ScopedPause pause(*thread_);
    sizeMismatchCallback_ = std::move(callback);
}

CompareResults CompareThread::Results() const
{
    std::lock_guard<std::mutex> guard(resultsLock_);
    return results_;
}

void CompareThread::Stop()
{
    ScopedPause pause(*thread_);
    if (!active_)
        return;
    if (std::unique_ptr<SnapshotDescriptor> s = snapshots_.NewSnapshot()) {
        const std::size_t bytes =
            static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * (deep_ ? 6 : 3);
        s->pixels.assign(accumulation_.begin(), accumulation_.begin() + static_cast<std::ptrdiff_t>(bytes));
        s->width = width_;
        s->height = height_;
        s->bitsPerPixel = deep_ ? 48 : 24;
        s->colorSpace = COLOR_SPACE_RGB;
        s->deep = deep_ ? 1 : 0;
        s->name = "Error Cumulation " + std::to_string(nextCumulation++);
        snapshots_.AddSnapshot(std::move(s));
        if (snapshotCallback_)
            snapshotCallback_();
    }
    FreeBuffers();
    width_ = height_ = 0;
    active_ = false;
    if (resultsCallback_)
        resultsCallback_();
}

bool CompareThread::Step(int32_t)
{
    FrameDescriptor* frame = inputQueue_.Pop(50);
    if (!frame)
        return true;
    if (!(frame->flags & FRAME_COMPARE)) {
        PassOn(frame);
        return true;
    }
    frame->flags &= ~FRAME_COMPARE;
    bool scheduled = false;
    if (frame->width != width_ || frame->height != height_ || reference_.empty()) {
        PassOn(frame);
        if (sizeMismatchCallback_)
            thread_->SetAfterStep(sizeMismatchCallback_);
        return true;
    }
    const int32_t before = Results().framesCompared;
    try {
        Compare(*frame, scheduled);
    } catch (const std::exception&) {
        // An error image that cannot be kept is not worth a frame: it goes on.
    }
    PassOn(frame);
    // Every 8th compared frame: counting the worker's steps instead would tie
    // the reports to the frame rate, as a step that waits in vain counts too
    // (frames every other step never meet a multiple of 8).
    const int32_t compared = Results().framesCompared;
    if (compared != before && compared % 8 == 0 && resultsCallback_ && !scheduled)
        thread_->SetAfterStep(resultsCallback_);
    return true;
}

void CompareThread::Compare(FrameDescriptor& frame, bool& scheduled)
{
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (deep_) {
        if (!frame.pixels48)
            return;
        const bool differs = Compare16(n, frame.pixels48);
        switch (mode_) {
            case CountOnly:
                if (differs && saveErrorImages_) {
                    ErrorImageTo8(n, error_.data(), error_.data());
                    if (ShouldSave())
                        MakeErrorSnapshot(error_.data(), scheduled);
                }
                break;
            case ShowErrors:
                if (frame.pixels24) {
                    ErrorImageTo8(n, error_.data(), frame.pixels24);
                    frame.colorSpace = COLOR_SPACE_RGB;
                    if (differs && ShouldSave())
                        MakeErrorSnapshot(frame.pixels24, scheduled);
                }
                break;
            case ShowAccumulated:
                if (frame.pixels24) {
                    ErrorImageTo8(n, accumulation_.data(), frame.pixels24);
                    frame.colorSpace = COLOR_SPACE_RGB;
                }
                if (differs && saveErrorImages_) {
                    ErrorImageTo8(n, error_.data(), error_.data());
                    if (ShouldSave())
                        MakeErrorSnapshot(error_.data(), scheduled);
                }
                break;
            default:
                break;
        }
        return;
    }
    uint8_t* pixels = frame.Pixels8();
    if (!pixels)
        return;
    const bool inPlace = mode_ == ShowErrors;
    const bool differs = Compare8(n, pixels, inPlace ? pixels : error_.data());
    if (mode_ != CountOnly && frame.HasSeparate24())
        frame.colorSpace = COLOR_SPACE_RGB;
    if (mode_ == ShowAccumulated)
        std::memcpy(pixels, accumulation_.data(), n * 3);
    if (differs && ShouldSave())
        MakeErrorSnapshot(inPlace ? pixels : error_.data(), scheduled);
}

bool CompareThread::Tally(const SampleDifferences& d, int shift)
{
    std::lock_guard<std::mutex> guard(resultsLock_);
    CompareResults& r = results_;
    r.framesCompared++;
    bool any = false, differs = false;
    for (std::size_t c = 0; c < 3; ++c) {
        const auto scaled = static_cast<uint16_t>(shift > 0 ? d.bits[c] << shift : d.bits[c] >> -shift);
        r.differingBits[c] |= scaled;
        r.differingSamples[c] += d.samples[c];
        if (d.samples[c]) {
            r.framesWithDifferences[c]++;
            any = true;
        }
        differs = differs || scaled != 0;
    }
    if (any)
        r.framesWithAnyDifference++;
    return differs;
}

bool CompareThread::Compare8(std::size_t n, const uint8_t* pixels, uint8_t* out)
{
    const SampleDifferences d = CompareSamples8(n, pixels, accumulation_.data(), reference_.data(), out, masks_);
    if (highlight_)
        ApplyHalo(out, width_, height_);
    return Tally(d, 4);
}

bool CompareThread::Compare16(std::size_t n, const uint8_t* pixels)
{
    const SampleDifferences d =
        CompareSamples16(n, pixels, accumulation_.data(), reference_.data(), error_.data(), masks_);
    return Tally(d, -4);
}

void CompareThread::ErrorImageTo8(std::size_t n, const uint8_t* src16, uint8_t* dst8)
{
    // Exactly n pixels: dst8 may be a frame's buffer without spare room.
    SamplesTo8(n, src16, dst8);
    if (highlight_)
        ApplyHalo(dst8, width_, height_);
}

bool CompareThread::ShouldSave() const
{
    std::lock_guard<std::mutex> guard(resultsLock_);
    return saveErrorImages_ && results_.errorImagesSaved < kMaxErrorImages;
}

void CompareThread::MakeErrorSnapshot(const uint8_t* pixels, bool& scheduled)
{
    {
        std::lock_guard<std::mutex> guard(resultsLock_);
        results_.errorImagesSaved++;
    }
    std::unique_ptr<SnapshotDescriptor> s = snapshots_.NewSnapshot();
    if (!s)
        return;
    const std::size_t bytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3;
    s->pixels.assign(pixels, pixels + bytes);
    s->width = width_;
    s->height = height_;
    s->bitsPerPixel = 24;
    s->colorSpace = COLOR_SPACE_RGB;
    s->name = "PxlError " + std::to_string(nextErrorImage++);
    snapshots_.AddSnapshot(std::move(s));
    if (snapshotCallback_) {
        thread_->SetAfterStep(snapshotCallback_);
        scheduled = true;
    }
}

}  // namespace trv
