#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "device/core/CaptureHardware.h"
#include "device/core/Mutex.h"
#include "device/hardware/StreamArbiter.h"
#include "device/pci/SystemDevice_PlxSeries.h"
#include "device/hwio/HardwareRecords.h"
#include "device/hwio/HWIO.h"
#include "device/hwio/HWIO_ARB.h"
#include "device/hwio/HWIO_AudIn.h"
#include "device/hwio/HWIO_CRC.h"
#include "device/hwio/HWIO_DF.h"
#include "device/hwio/HWIO_EventLog.h"
#include "device/hwio/HWIO_I2C.h"
#include "device/hwio/HWIO_IMF.h"
#include "device/hwio/HWIO_IRQ.h"
#include "device/hwio/HWIO_NiosCMD.h"
#include "device/hwio/HWIO_SMUX.h"
#include "device/hwio/HWIO_SYNC.h"
#include "device/hwio/HWIO_Timer.h"
#include "device/hwio/HWIO_VidIn.h"
#include "device/hwio/HWIO_AWD.h"
#include "device/hwio/HWIO_OWD.h"

namespace trv::dev {

// The register-level object of one open card: every register block over the
// card's BAR 2 window, and the operations that combine them — timing
// measurement, crop, pixel format, frame geometry, capture set-up, DMA reads.
class Hardware_TRV : public CaptureHardware {
public:
    explicit Hardware_TRV(SystemDevice* systemDevice);
    ~Hardware_TRV() override;
    Hardware_TRV(const Hardware_TRV&) = delete;
    Hardware_TRV& operator=(const Hardware_TRV&) = delete;

    virtual HWIO_VidIn* VideoInputBlock() = 0;

    void PollTiming();
    // Called from the poll thread when a crop that was in force no longer
    // fits the measured input and was switched off. Empty to remove.
    void SetCropInvalidCallback(std::function<void()> callback);
    void SetPixelFormat(const CaptureFormat& format);
    int SetCrop(const CaptureFormat& format, int cardCount);
    int GetTiming(VideoTiming* timing);
    int GetFrameGeometry(FrameGeometry* geometry);
    int SetupCapture(const CaptureRequest& request, bool settle);
    int StopCapture();

    // Who uses the card's streams; card 0's arbitrates a whole card array.
    StreamArbiter& Streams() { return streams_; }
    // Pixels per clock of the input: the factor of the timing measurement.
    void SetPixelsPerClock(int pixels) { pixelsPerClock = pixels; }
    // The measured pixel clock times links exceeds the card's limit (a card
    // without a limit never does).
    bool PixelClockOverLimit(int links);
    // Audio input: stopped at open; the channel mask, which gives the block
    // size in 16-byte units; the card processor's audio status.
    void HoldAudioInput();
    int SetAudioChannels(uint32_t mask);
    int ReadAudioStatus(AudioStatus* status);
    uint32_t ReadTimer();
    // Up to maxChars characters of the register groups in groupMask.
    void DumpRegisters(uint32_t groupMask, int maxChars, char* dest);

    // CaptureHardware: one DMA block read under the hardware mutex.
    int ReadBlock(uint8_t* buffer, int size) override;
    int ReadCaptureStatus() override { return static_cast<int>(arb.ReadStatus()); }

    static bool CropFits(const VideoTiming& timing, CaptureFormat& crop);

    SystemDevice* const systemDevice;
    const std::shared_ptr<RegisterWindow> windowBase;
    int wideComponents = 0;
    int pixelsPerClock = 1;
    CaptureFormat crop;
    Mutex mutex;

    // Created in this order, destroyed in the reverse order.
    HWIO hwio;
    HWIO_SYNC sync;
    HWIO_IRQ irq;
    HWIO_I2C0 i2c0;
    HWIO_I2C1 i2c1;
    std::shared_ptr<HWIO_NiosCMD> nios;  // shared with a re-probe of the card
    HWIO_IMF imf;
    HWIO_CRC crc;
    HWIO_ARB arb;
    HWIO_AWD awd;
    HWIO_AudIn audIn;
    HWIO_SMUX smux;
    HWIO_DF df;
    HWIO_EventLog eventLog;
    HWIO_Timer timer;
    HWIO_OWD owd;

protected:
    StreamArbiter streams_{smux, arb, df, audIn, eventLog};
    std::mutex callbackMutex_;
    std::function<void()> cropInvalid_;

    int GetTimingRaw(VideoTiming* timing);
    // The measured active window with the crop applied.
    ActiveWindow CroppedWindow();
};

}  // namespace trv::dev
