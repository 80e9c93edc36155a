#include "filter/core/CVCamStream.h"

#include "filter/core/PinProperties.h"
#include "filter/trace/TraceModule.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

namespace trv::filter {

namespace {

constexpr const char* kFiltersFile = ".\\Filters";
constexpr const char* kShareFile = ".\\MRVRamSrc_ShareInterface";
constexpr int32_t kSampleBuffers = 3;

// A zeroed frame: the stream shows black until the producer delivers.
std::unique_ptr<uint32_t[]> NewFrame(int32_t width, int32_t height)
{
    return std::unique_ptr<uint32_t[]>(
        new uint32_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]());
}

// rows rows of rowBytes each, the last of sourceRows source rows first. Each
// row goes in one piece: a copy that long writes whole cache lines without
// reading them first, which pays more than any prefetch of the rows above.
void CopyRowsFlipped(uint8_t* dest, const uint8_t* src, std::size_t rowBytes, std::size_t rows, std::size_t sourceRows)
{
    for (std::size_t r = 0; r < rows; ++r)
        std::memcpy(dest + r * rowBytes, src + (sourceRows - 1 - r) * rowBytes, rowBytes);
}

// rows rows of columns pixels, each the pixel of the width x height frame
// nearest its centre: (2i + 1) * size / (2 * count) along each axis. With
// flip the frame's last row comes first.
void FitRows(uint8_t* dest, const uint32_t* src, std::size_t width, std::size_t height, std::size_t columns,
             std::size_t rows, bool flip)
{
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t y = (2 * r + 1) * height / (2 * rows);
        const uint32_t* from = src + (flip ? height - 1 - y : y) * width;
        uint8_t* to = dest + r * columns * 4;
        // x and rest are the quotient and remainder of (2c + 1) * width by
        // 2 * columns, stepped along the row without a division a pixel.
        std::size_t x = width / (2 * columns);
        std::size_t rest = width % (2 * columns);
        for (std::size_t c = 0; c < columns; ++c) {
            std::memcpy(to + 4 * c, from + x, 4);
            for (rest += 2 * width; rest >= 2 * columns; rest -= 2 * columns)
                ++x;
        }
    }
}

}  // namespace

CVCamStream::CVCamStream() : currentType_(DefaultMediaType()), connectionType_(currentType_)
{
    MRV_TRACE(static_cast<MRVRamShare*>(this), "MRVRamShare::MRVRamShare", kShareFile, "MRVRamShare");
    MRV_TRACE(this, "CVCamStream::CVCamStream", kFiltersFile, "CVCamStream constructor");
    MRV_TRACE(this, "CVCamStream::CVCamStream", kFiltersFile, "CVCamStream constructor end ...");
}

CVCamStream::~CVCamStream()
{
    MRV_TRACE(static_cast<MRVRamShare*>(this), "MRVRamShare::~MRVRamShare", kShareFile, "~MRVRamShare");
}

void CVCamStream::LockVideo()
{
    producersWaiting_.fetch_add(1);
    videoLock_.lock();
    producersWaiting_.fetch_sub(1);
}

void CVCamStream::UnlockVideo()
{
    videoLock_.unlock();
}

int32_t CVCamStream::GetVideoWidth()
{
    const int32_t w = currentWidth_.load();
    MRV_TRACE(this, "CVCamStream::GetVideoWidth", kFiltersFile, "Get Video Width (=%d)", w);
    return w;
}

int32_t CVCamStream::GetVideoHeight()
{
    const int32_t h = currentHeight_.load();
    MRV_TRACE(this, "CVCamStream::GetVideoHeight", kFiltersFile, "Get Video Height (=%d)", h);
    return h;
}

uint32_t* CVCamStream::GetVideoPtr()
{
    LockVideo();
    uint32_t* p = back_.get();
    UnlockVideo();
    MRV_TRACE(this, "CVCamStream::GetVideoPtr", kFiltersFile, "Get Video frame pointer (=0x%.8x)",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return p;
}

void CVCamStream::SwapVideoPtr()
{
    std::unique_ptr<uint32_t[]> older;  // freed outside the lock
    LockVideo();
    std::swap(front_, back_);
    frontWidth_ = currentWidth_.load();
    frontHeight_ = currentHeight_.load();
    // The picture just replaced had the size before a change: the spare of
    // the new size is the producer's next buffer.
    if (spare_) {
        older = std::move(back_);
        back_ = std::move(spare_);
    }
    deliveries_.fetch_add(1);
    picture_.fetch_add(1);
    UnlockVideo();
    std::function<void()> delivered;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        delivered = delivered_;
    }
    if (delivered)
        delivered();
}

void CVCamStream::SetVideoFlip(uint8_t flip)
{
    // The flag before the version: a copy that read the old version may
    // have read the old flag, never the reverse.
    if (flip_.exchange(flip) != flip)
        picture_.fetch_add(1);
}

HRESULT CVCamStream::SetFormat(const MediaType& type)
{
    MRV_TRACE(this, "CVCamStream::SetFormat", kFiltersFile, "SetFormat()");
    if (!IsStreamableType(type))
        return E_INVALIDARG;
    const int32_t width = type.format.bmiHeader.biWidth;
    const int32_t height = type.format.bmiHeader.biHeight;
    // The producer's buffer follows the size at once: negotiation runs later
    // on the streaming thread, and the producer must not wait for it.
    try {
        LockVideo();
        std::lock_guard<std::recursive_mutex> video(videoLock_, std::adopt_lock);
        if (!front_ || !back_ || width != currentWidth_.load() || height != currentHeight_.load())
            ResizeBuffers(width, height);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::function<void()> reconnect;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        currentType_ = type;
        if (connected_)
            reconnect = reconnect_;
    }
    if (reconnect)
        reconnect();
    MRV_TRACE(this, "CVCamStream::SetFormat", kFiltersFile, "pvi X=%d, Y=%d", type.format.bmiHeader.biWidth,
              type.format.bmiHeader.biHeight);
    return S_OK;
}

HRESULT CVCamStream::GetFormat(MediaType* type)
{
    MRV_TRACE(this, "CVCamStream::GetFormat", kFiltersFile, "GetFormat()");
    if (!type)
        return E_POINTER;
    *type = CurrentMediaType();
    return S_OK;
}

HRESULT CVCamStream::GetNumberOfCapabilities(int* count, int* size)
{
    MRV_TRACE(this, "CVCamStream::GetNumberOfCapabilities", kFiltersFile, "GetNumberOfCapabilities()");
    if (!count || !size)
        return E_POINTER;
    *count = 1;
    *size = kVideoStreamConfigCapsSize;
    return S_OK;
}

HRESULT CVCamStream::GetStreamCaps(int /*index*/, MediaType* type, VideoStreamConfigCaps* caps)
{
    MRV_TRACE(this, "CVCamStream::GetStreamCaps", kFiltersFile, "GetStreamCaps()");
    if (!type || !caps)
        return E_POINTER;
    const int32_t w = currentWidth_.load();
    const int32_t h = currentHeight_.load();
    *type = StreamCapsTypeFor(CurrentMediaType(), w, h);
    *caps = StreamCapsFor(w, h);
    return S_OK;
}

HRESULT CVCamStream::Set(const Guid&, uint32_t, const void*, uint32_t, const void*, uint32_t)
{
    return E_NOTIMPL;
}

HRESULT CVCamStream::Get(const Guid& set, uint32_t id, const void*, uint32_t, void* data, uint32_t dataSize,
                         uint32_t* returned)
{
    return PinCategoryGet(set, id, data, dataSize, returned);
}

HRESULT CVCamStream::QuerySupported(const Guid& set, uint32_t id, uint32_t* support)
{
    return PinCategoryQuerySupported(set, id, support);
}

HRESULT CVCamStream::GetMediaType(int position, MediaType* type)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!type)
        return E_POINTER;
    MRV_TRACE(this, "CVCamStream::GetMediaType", kFiltersFile, "GetMediaType -> Return default");
    *type = CurrentMediaType();
    return S_OK;
}

HRESULT CVCamStream::CheckMediaType(const MediaType& type)
{
    MRV_TRACE(this, "CVCamStream::CheckMediaType", kFiltersFile, "CheckMediaType()");
    return SameMediaType(type, CurrentMediaType()) ? S_OK : E_INVALIDARG;
}

HRESULT CVCamStream::SetMediaType(const MediaType& type)
{
    MRV_TRACE(this, "CVCamStream::SetMediaType", kFiltersFile, "SetMediaType()");
    std::lock_guard<std::mutex> guard(stateLock_);
    if (!SameMediaType(type, currentType_))
        return E_INVALIDARG;
    connectionType_ = type;
    return S_OK;
}

HRESULT CVCamStream::DecideBufferSize(SampleAllocator& allocator, AllocatorProperties* request)
{
    if (!request)
        return E_POINTER;
    // The locks are taken one after the other, never nested, so a producer
    // holding LockVideo may still call SetFormat.
    BitmapInfoHeader b;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        b = connectionType_.format.bmiHeader;
        negotiatedWidth_ = b.biWidth;
        negotiatedHeight_ = b.biHeight;
    }
    MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "pvi->bmiHeader.biSizeImage = %d",
              static_cast<int>(b.biSizeImage));
    MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "DecideBufferSize() - X=%d, Y=%d", b.biWidth,
              b.biHeight);
    request->cBuffers = kSampleBuffers;
    request->cbBuffer = static_cast<int32_t>(b.biSizeImage);
    const int32_t width = b.biWidth;
    const int32_t height = b.biHeight;
    try {
        std::lock_guard<std::recursive_mutex> video(videoLock_);
        if (width == currentWidth_.load() && height == currentHeight_.load()) {
            MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Native format");
            if (!front_) {
                MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Allocate frame1");
                front_ = NewFrame(width, height);
                frontWidth_ = width;
                frontHeight_ = height;
            }
            if (!back_) {
                MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Allocate frame2");
                back_ = NewFrame(width, height);
            }
        } else {
            // The producer's buffer follows the connection; the picture it
            // handed over last stays until its next one.
            MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Updating input frame format");
            if (back_)
                MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Release frame2");
            if (!front_)
                MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Allocate frame1");
            MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Allocate frame2");
            ResizeBuffers(width, height);
        }
        // Copies now take the connection's size.
        picture_.fetch_add(1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    AllocatorProperties actual;
    const HRESULT hr = allocator.SetProperties(*request, &actual);
    if (!Succeeded(hr))
        return hr;
    if (actual.cbBuffer < request->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT CVCamStream::OnThreadCreate()
{
    MRV_TRACE(this, "CVCamStream::OnThreadCreate", kFiltersFile, "OnThreadCreate()");
    std::lock_guard<std::mutex> guard(stateLock_);
    lastEndTime_ = 0;
    return S_OK;
}

// The producer's buffer at width x height (videoLock_ held). The front keeps
// the last picture handed over until the next swap, so a stream that takes
// the new size first shows that picture fitted, never a frame nobody wrote;
// only a pin that has none yet starts black.
void CVCamStream::ResizeBuffers(int32_t width, int32_t height)
{
    auto back = NewFrame(width, height);
    std::unique_ptr<uint32_t[]> front;
    std::unique_ptr<uint32_t[]> spare;
    if (!front_)
        front = NewFrame(width, height);
    else if (frontWidth_ != width || frontHeight_ != height)
        spare = NewFrame(width, height);
    back_ = std::move(back);
    spare_ = std::move(spare);
    if (front) {
        front_ = std::move(front);
        frontWidth_ = width;
        frontHeight_ = height;
        picture_.fetch_add(1);
    }
    currentWidth_.store(width);
    currentHeight_.store(height);
}

void CVCamStream::Stamp(int64_t* start, int64_t* end)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    const int64_t begin = lastEndTime_;
    lastEndTime_ += currentType_.format.AvgTimePerFrame;
    if (start)
        *start = begin;
    if (end)
        *end = lastEndTime_;
}

void CVCamStream::TraceSample(std::size_t pixels)
{
    MRV_TRACE(this, "CVCamStream::FillBuffer", kFiltersFile, "lDataLen = %d - Resolution req = %d",
              static_cast<int>(pixels), static_cast<int>(currentWidth_.load() * currentHeight_.load()));
}

HRESULT CVCamStream::RepeatBuffer(std::size_t sampleBytes, uint64_t picture, int64_t* start, int64_t* end)
{
    if (picture_.load() != picture)
        return S_FALSE;
    Stamp(start, end);
    TraceSample(sampleBytes / 4);
    return S_OK;
}

HRESULT CVCamStream::HoldBuffer(std::size_t sampleBytes, int64_t* start, int64_t* end)
{
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        if (negotiatedWidth_ == currentWidth_.load() && negotiatedHeight_ == currentHeight_.load())
            return S_FALSE;
    }
    Stamp(start, end);
    TraceSample(sampleBytes / 4);
    return S_OK;
}

HRESULT CVCamStream::FillBuffer(uint8_t* sample, std::size_t sampleBytes, int64_t* start, int64_t* end,
                                uint64_t* picture)
{
    Stamp(start, end);
    const std::size_t n = sample ? sampleBytes / 4 : 0;
    std::size_t sampleWidth = 0, sampleHeight = 0;  // of a negotiated frame
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        sampleWidth = static_cast<std::size_t>(negotiatedWidth_);
        sampleHeight = static_cast<std::size_t>(negotiatedHeight_);
    }
    while (producersWaiting_.load() > 0)
        std::this_thread::yield();
    std::lock_guard<std::recursive_mutex> video(videoLock_);
    // Read under the video lock: the size changes together with the buffers,
    // and the version before the flag it covers.
    if (picture)
        *picture = picture_.load();
    const std::size_t width = static_cast<std::size_t>(frontWidth_);
    const std::size_t height = static_cast<std::size_t>(frontHeight_);
    TraceSample(n);
    if (n == 0)
        return S_OK;
    const uint32_t* front = front_.get();
    if (!front) {
        std::memset(sample, 0, n * 4);
        return S_OK;
    }
    if ((width != sampleWidth || height != sampleHeight) && n >= sampleWidth * sampleHeight) {
        FitRows(sample, front, width, height, sampleWidth, sampleHeight, flip_.load() != 0);
    } else if (flip_.load()) {
        const std::size_t rows = width ? std::min(height, n / width) : 0;
        CopyRowsFlipped(sample, reinterpret_cast<const uint8_t*>(front), width * 4, rows, height);
    } else {
        std::memcpy(sample, front, std::min(n, width * height) * 4);
    }
    return S_OK;
}

void CVCamStream::SetConnected(bool connected)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    connected_ = connected;
}

void CVCamStream::SetReconnectHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    reconnect_ = std::move(handler);
}

void CVCamStream::SetDeliveryHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    delivered_ = std::move(handler);
}

MediaType CVCamStream::CurrentMediaType()
{
    std::lock_guard<std::mutex> guard(stateLock_);
    return currentType_;
}

}  // namespace trv::filter
