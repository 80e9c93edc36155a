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
    LockVideo();
    std::swap(front_, back_);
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
    // The buffers follow the size at once: negotiation runs later on the
    // streaming thread, and the producer must not wait for it.
    try {
        LockVideo();
        std::lock_guard<std::recursive_mutex> video(videoLock_, std::adopt_lock);
        if (!front_ || !back_ || width != currentWidth_.load() || height != currentHeight_.load()) {
            auto front = NewFrame(width, height);
            auto back = NewFrame(width, height);
            front_ = std::move(front);
            back_ = std::move(back);
            currentWidth_.store(width);
            currentHeight_.store(height);
            picture_.fetch_add(1);
        }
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
                picture_.fetch_add(1);
            }
            if (!back_) {
                MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Allocate frame2");
                back_ = NewFrame(width, height);
            }
        } else {
            MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Updating input frame format");
            if (front_) {
                MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Release frame1");
                front_.reset();
            }
            if (back_) {
                MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Release frame2");
                back_.reset();
            }
            MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Allocate frame1");
            auto front = NewFrame(width, height);
            MRV_TRACE(this, "CVCamStream::DecideBufferSize", kFiltersFile, "Allocate frame2");
            auto back = NewFrame(width, height);
            front_ = std::move(front);
            back_ = std::move(back);
            currentWidth_.store(width);
            currentHeight_.store(height);
            picture_.fetch_add(1);
        }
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
    while (producersWaiting_.load() > 0)
        std::this_thread::yield();
    std::lock_guard<std::recursive_mutex> video(videoLock_);
    // Read under the video lock: the size changes together with the buffers,
    // and the version before the flag it covers.
    if (picture)
        *picture = picture_.load();
    const std::size_t width = static_cast<std::size_t>(currentWidth_.load());
    const std::size_t height = static_cast<std::size_t>(currentHeight_.load());
    TraceSample(n);
    if (n == 0)
        return S_OK;
    const uint32_t* front = front_.get();
    if (!front) {
        std::memset(sample, 0, n * 4);
        return S_OK;
    }
    if (flip_.load()) {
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
