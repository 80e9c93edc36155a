#pragma once
#include "filter/core/HResult.h"
#include "filter/core/MRVRamShare.h"
#include "filter/core/MediaTypes.h"
#include "filter/core/StreamConfig.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace trv::filter {

// The source's output pin: its media type and stream configuration, the two
// frame buffers a producer fills, and the copy of the front buffer into each
// sample. The streaming side (GetMediaType .. FillBuffer) is driven by the
// element; the producer side (MRVRamShare) by the producer's own thread.
class CVCamStream final : public MRVRamShare, public StreamConfig, public PinPropertySet {
public:
    CVCamStream();
    ~CVCamStream();
    CVCamStream(const CVCamStream&) = delete;
    CVCamStream& operator=(const CVCamStream&) = delete;

    // MRVRamShare
    void LockVideo() override;
    void UnlockVideo() override;
    int32_t GetVideoWidth() override;
    int32_t GetVideoHeight() override;
    uint32_t* GetVideoPtr() override;
    void SwapVideoPtr() override;
    void SetVideoFlip(uint8_t flip) override;

    // StreamConfig. SetFormat refuses (E_INVALIDARG) a type the pin cannot
    // stream: anything but RGB32 video of a positive size whose samples hold
    // a whole frame. A new size takes effect for the producer at once (a new
    // back buffer, GetVideoWidth/Height); the stream follows when it has
    // renegotiated. The front buffer keeps the last picture handed over, at
    // its own size, until the producer swaps in one of the new size.
    HRESULT SetFormat(const MediaType& type) override;
    HRESULT GetFormat(MediaType* type) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, MediaType* type, VideoStreamConfigCaps* caps) override;

    // PinPropertySet
    HRESULT Set(const Guid& set, uint32_t id, const void* instanceData, uint32_t instanceSize, const void* data,
                uint32_t dataSize) override;
    HRESULT Get(const Guid& set, uint32_t id, const void* instanceData, uint32_t instanceSize, void* data,
                uint32_t dataSize, uint32_t* returned) override;
    HRESULT QuerySupported(const Guid& set, uint32_t id, uint32_t* support) override;

    // Streaming side.
    HRESULT GetMediaType(int position, MediaType* type);
    HRESULT CheckMediaType(const MediaType& type);
    // Makes the type the connection type; it must pass CheckMediaType.
    HRESULT SetMediaType(const MediaType& type);
    HRESULT DecideBufferSize(SampleAllocator& allocator, AllocatorProperties* request);
    HRESULT OnThreadCreate();
    // Stamps the sample (100 ns units) and copies the front buffer into it,
    // never past the end of the sample or of the frame. A front buffer of
    // another size than the negotiated one (the last picture while the
    // producer and the stream change size) is fitted to a sample that holds
    // a negotiated frame: each pixel is the front pixel nearest its centre.
    // `picture` receives the Picture() the copy shows.
    HRESULT FillBuffer(uint8_t* sample, std::size_t sampleBytes, int64_t* start, int64_t* end,
                       uint64_t* picture = nullptr);
    // For a sample that shares the bytes of an earlier one filled with
    // `picture`: stamps it like FillBuffer when a copy now would give the
    // same bytes (S_OK); S_FALSE, nothing stamped, when it would not.
    HRESULT RepeatBuffer(std::size_t sampleBytes, uint64_t picture, int64_t* start, int64_t* end);
    // While the producer's frames have a size the stream has not negotiated
    // yet, a copy would not fit its samples: a sample that shares the bytes
    // of the last copy is stamped here instead (S_OK), until the stream has
    // caught up. S_FALSE, nothing stamped, when the sizes agree.
    HRESULT HoldBuffer(std::size_t sampleBytes, int64_t* start, int64_t* end);

    // The element reports whether the pin is connected and how to ask for a
    // reconnection once SetFormat changed the type.
    void SetConnected(bool connected);
    void SetReconnectHandler(std::function<void()> handler);
    // Called on the producer's thread after each SwapVideoPtr, outside the
    // pin's locks: a stream waiting for a frame takes it at once.
    void SetDeliveryHandler(std::function<void()> handler);

    MediaType CurrentMediaType();
    uint8_t Flip() const { return flip_.load(); }
    // Frames the producer has handed over so far (SwapVideoPtr calls).
    uint64_t Deliveries() const { return deliveries_.load(); }
    // Changes whenever what a copy of the front buffer gives may change: a
    // swap, a new front buffer, a connection, another flip.
    uint64_t Picture() const { return picture_.load(); }

private:
    std::mutex stateLock_;            // types, time stamps, connection
    std::recursive_mutex videoLock_;  // buffers and current size: swap against copy
    // Producers about to take videoLock_: the streaming copy lets them in
    // first, so a producer waits for at most one copy in progress.
    std::atomic<int> producersWaiting_{0};
    int64_t lastEndTime_ = 0;
    std::atomic<int32_t> currentWidth_{kDefaultWidth};
    std::atomic<int32_t> currentHeight_{kDefaultHeight};
    int32_t negotiatedWidth_ = kDefaultWidth;
    int32_t negotiatedHeight_ = kDefaultHeight;
    // videoLock_: the front buffer has a size of its own, the back buffer
    // the current size; the spare, the current size too, is the back buffer
    // after the next swap while the front's size differs.
    std::unique_ptr<uint32_t[]> front_;
    std::unique_ptr<uint32_t[]> back_;
    std::unique_ptr<uint32_t[]> spare_;
    int32_t frontWidth_ = 0;
    int32_t frontHeight_ = 0;
    std::atomic<uint8_t> flip_{0};
    std::atomic<uint64_t> deliveries_{0};
    std::atomic<uint64_t> picture_{0};
    MediaType currentType_;
    MediaType connectionType_;
    bool connected_ = false;
    std::function<void()> reconnect_;
    std::function<void()> delivered_;

    void ResizeBuffers(int32_t width, int32_t height);
    void Stamp(int64_t* start, int64_t* end);
    void TraceSample(std::size_t pixels);
};

}  // namespace trv::filter
