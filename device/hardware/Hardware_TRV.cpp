#include "device/hardware/Hardware_TRV.h"

#include "device/core/EException.h"
#include "device/pci/CardVersions.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

std::shared_ptr<RegisterWindow> WindowOf(SystemDevice* device)
{
    auto* function = dynamic_cast<SystemDevice_Plx8311*>(device);
    if (function == nullptr || !function->bar2)
        throw EException(ERR_DEVICE_NOT_READY);
    return function->bar2;
}

}  // namespace

Hardware_TRV::Hardware_TRV(SystemDevice* systemDevice)
    : systemDevice(systemDevice),
      windowBase(WindowOf(systemDevice)),
      hwio(windowBase, 0),
      sync(windowBase),
      irq(windowBase),
      i2c0(windowBase),
      i2c1(windowBase),
      nios(CardMailbox(windowBase)),
      imf(windowBase),
      crc(windowBase),
      arb(windowBase),
      awd(windowBase),
      audIn(windowBase),
      smux(windowBase),
      df(windowBase),
      eventLog(windowBase),
      timer(windowBase),
      owd(windowBase)
{
}

Hardware_TRV::~Hardware_TRV() = default;

int Hardware_TRV::GetTimingRaw(VideoTiming* timing)
{
    int rc = sync.GetTiming(*timing, pixelsPerClock);
    if (rc < 0)
        return rc;
    imf.ComputeTiming(*timing, pixelsPerClock);
    return 0;
}

bool Hardware_TRV::CropFits(const VideoTiming& t, CaptureFormat& c)
{
    if (c.cropEnabled == 0)
        return true;
    const uint32_t w = uint32_t(c.cropWidth), h = uint32_t(c.cropHeight);
    const uint32_t l = uint32_t(c.cropLeft), top = uint32_t(c.cropTop);
    const uint32_t ha = uint32_t(t.hActive), va = uint32_t(t.vActive);
    // Sums in 64 bits so that huge values cannot wrap into range.
    bool fits = w <= ha && l <= ha && h <= va && top <= va && uint64_t(w) + l <= ha && uint64_t(h) + top <= va;
    if (!fits)
        c.cropEnabled = 0;
    return fits;
}

ActiveWindow Hardware_TRV::CroppedWindow()
{
    ActiveWindow w{};
    imf.GetActiveWindow(w);
    if (crop.cropEnabled) {
        w.hStart += crop.cropLeft;
        w.vStartEven += crop.cropTop;
        w.vStartOdd += crop.cropTop;
        w.width = crop.cropWidth;
        w.height = crop.cropHeight;
    }
    return w;
}

void Hardware_TRV::SetCropInvalidCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    cropInvalid_ = std::move(callback);
}

void Hardware_TRV::PollTiming()
{
    bool cropSwitchedOff = false;
    {
        MutexRequest lock(&mutex);
        VideoTiming timing;
        if (GetTimingRaw(&timing) < 0)
            return;
        const bool wasEnabled = crop.cropEnabled != 0;
        cropSwitchedOff = !CropFits(timing, crop) && wasEnabled;
        ActiveWindow w = CroppedWindow();
        awd.SetWindow(w);
    }
    // The connection's callback takes its format lock, which a format commit
    // holds while it waits for this mutex: call it only after releasing ours.
    if (cropSwitchedOff) {
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lock(callbackMutex_);
            callback = cropInvalid_;
        }
        if (callback)
            callback();
    }
}

void Hardware_TRV::SetPixelFormat(const CaptureFormat& format)
{
    PixelFormatSetup setup;
    if (!LookupPixelFormat(format.pixelFormat, &setup))
        return;  // the connections accept only the listed codes
    wideComponents = setup.wideComponents;
    df.SetFormatBits(setup.dfBits);
    crc.SetMaskLimit(setup.crcMaskLimit);
    if (HWIO_VidIn* vidIn = VideoInputBlock())
        vidIn->SetMbus(wideComponents != 0);
}

int Hardware_TRV::SetCrop(const CaptureFormat& format, int cardCount)
{
    MutexRequest lock(&mutex);
    VideoTiming timing;
    int rc = GetTimingRaw(&timing);
    if (rc < 0)
        return rc;
    CaptureFormat copy = format;
    if (cardCount > 0)
        copy.cropWidth = int32_t(uint32_t(copy.cropWidth) / uint32_t(cardCount));
    if (timing.interlaced)
        copy.cropHeight /= 2;
    if (!CropFits(timing, copy))
        return ERR_CROP_OUT_OF_BOUNDS;
    crop = copy;
    return 0;
}

int Hardware_TRV::GetTiming(VideoTiming* timing)
{
    MutexRequest lock(&mutex);
    if (imf.GetPixelClock() == 0)
        return ERR_NO_VIDEO_CLOCK;
    if (!imf.IsLocked())
        return ERR_NO_SIGNAL;
    return GetTimingRaw(timing);
}

int Hardware_TRV::GetFrameGeometry(FrameGeometry* g)
{
    VideoTiming t;
    int rc = GetTiming(&t);
    if (rc < 0)
        return rc;
    g->interlaced = t.interlaced;
    g->fieldWidth = g->frameWidth = t.hActive;
    g->fieldHeight = t.vActiveEven;
    g->frameHeight = t.vActive;
    if (crop.cropEnabled) {
        g->fieldWidth = g->frameWidth = crop.cropWidth;
        g->fieldHeight = g->frameHeight = crop.cropHeight;
        if (t.interlaced)
            g->frameHeight = 2 * crop.cropHeight;
    }
    // A measurement with inverted or empty boundaries describes no picture.
    if (g->frameWidth <= 0 || g->frameHeight <= 0 || g->fieldHeight < 0)
        return ERR_RESOLUTION_TOO_SMALL;
    const int64_t field = int64_t(g->bytesPerPixel) * g->fieldWidth * g->fieldHeight + g->trailerBytes;
    const int64_t frame = int64_t(g->bytesPerPixel) * g->frameWidth * g->frameHeight + g->trailerBytes;
    if (frame > INT32_MAX || field > INT32_MAX)
        return ERR_INVALID_FORMAT;
    g->fieldBytes = int32_t(field);
    g->frameBytes = int32_t(frame);
    return 0;
}

int Hardware_TRV::SetupCapture(const CaptureRequest& request, bool settle)
{
    MutexRequest lock(&mutex);
    if (imf.GetPixelClock() == 0)
        return ERR_NO_VIDEO_CLOCK;
    if (!imf.IsLocked())
        return ERR_NO_SIGNAL;
    VideoTiming timing;
    int rc = sync.GetTiming(timing, pixelsPerClock);
    if (rc < 0)
        return rc;
    ActiveWindow w = CroppedWindow();
    if (w.width <= 0 || w.height <= 0)
        return ERR_RESOLUTION_TOO_SMALL;
    FrameStoreParams params;
    params.memorySize = systemDevice->capabilities.memorySize;
    params.hStart = uint32_t(w.hStart);
    params.width = uint32_t(w.width);
    params.height = uint32_t(w.height);
    params.interlaced = uint32_t(timing.interlaced);
    params.wideComponents = uint32_t(wideComponents);
    // A frame larger than the whole frame store cannot be captured at all.
    if (ComputeFrameStoreLayout(params).slots == 0)
        return ERR_INVALID_FORMAT;
    awd.SetWindow(w);
    const int32_t owdParams[9] = {0, w.width, w.width, 0, w.height, w.height, 0, 0, 0};
    owd.SetWindow(owdParams);
    arb.Start(request, params, settle);
    return 0;
}

int Hardware_TRV::StopCapture()
{
    arb.Stop();
    return 0;
}

bool Hardware_TRV::PixelClockOverLimit(int links)
{
    const uint64_t limit = systemDevice->capabilities.maxPixelClock;
    const uint64_t needed = static_cast<uint64_t>(links) * imf.GetPixelClock();
    return limit != 0 && limit < needed;
}

void Hardware_TRV::HoldAudioInput()
{
    audIn.SetHold(true);
}

int Hardware_TRV::SetAudioChannels(uint32_t mask)
{
    audIn.SetChannelMask(mask);
    return audIn.GetBlockUnits();
}

int Hardware_TRV::ReadAudioStatus(AudioStatus* status)
{
    return nios->ReadAudioStatus(status);
}

uint32_t Hardware_TRV::ReadTimer()
{
    return timer.Read();
}

void Hardware_TRV::DumpRegisters(uint32_t groupMask, int maxChars, char* dest)
{
    hwio.DumpRegisters(groupMask, maxChars, dest);
}

int Hardware_TRV::ReadBlock(uint8_t* buffer, int size)
{
    MutexRequest lock(&mutex);
    return systemDevice->DmaRead(buffer, size);
}

}  // namespace trv::dev
