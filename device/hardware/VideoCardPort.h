#pragma once
// The register-level services of one open card that the video property
// groups use. The card's hardware object provides them; the connection
// decides which cards are asked, in what order, and how results combine.
#include "device/hwio/HWIO_NiosCMD.h"
#include "device/hwio/HardwareRecords.h"

#include <cstdint>
#include <functional>

namespace trv::dev {

class Hardware_TRV;

struct CrcCounters {
    uint32_t r, g, b, total, frames;
};

// An EDID EEPROM on the card's I2C bus, with the switch that connects it to
// the host.
class EdidEepromPort {
public:
    virtual ~EdidEepromPort() = default;
    virtual void RequestBus() = 0;
    virtual void ReleaseBus() = 0;
    virtual void SelectHostPath(bool host) = 0;
    virtual int BlockCount() = 0;
    // 128 bytes; -14 for a block beyond the chip.
    virtual int ReadBlock(int block, uint8_t* data) = 0;
    virtual int WriteBlock(int block, const uint8_t* data) = 0;
};

class VideoCardPort {
public:
    virtual ~VideoCardPort() = default;

    // 0 or an ERR_* code (-43 no video clock, -33 no signal).
    virtual int GetTiming(VideoTiming& timing) = 0;
    virtual int SetPixelFormat(const CaptureFormat& format) = 0;
    // -57 when the window leaves the measured frame.
    virtual int SetCrop(const CaptureFormat& format, int cardCount) = 0;
    // Fills the geometry from the committed format; bytesPerPixel and
    // trailerBytes are given.
    virtual int GetFrameGeometry(FrameGeometry& geometry) = 0;
    // The stream multiplexer carries video (a capture runs).
    virtual bool VideoActive() = 0;

    virtual int GetMemorySize() = 0;
    virtual int GetLastSlot() = 0;
    virtual int GetFillLevel() = 0;
    virtual bool IsLocked() = 0;
    // Bits 0, 1, 3 and 4 of the sync status register.
    virtual bool SyncStatusBitClear(int bit) = 0;

    virtual void CrcSetMasks(uint16_t r, uint16_t g, uint16_t b) = 0;
    virtual void CrcSetTargets(int32_t r, int32_t g, int32_t b) = 0;
    virtual void CrcArm() = 0;
    virtual void CrcSetEnable(bool enable) = 0;
    // -22 when the counters do not settle.
    virtual int CrcReadCounters(CrcCounters& counters) = 0;
    virtual int CrcReadFrameCrc(int32_t& r, int32_t& g, int32_t& b) = 0;

    // Card processor: link status (command 24) and data blocks (command 23).
    virtual int ReadLinkStatus(LinkStatus& status) = 0;
    virtual int ReadProcessorBlock(int selector, int length, uint8_t* data) = 0;

    // The EEPROM behind an input of the card; null when its detection failed.
    virtual EdidEepromPort* EdidEeprom(int inputType) = 0;

    // Called from the card's timing poll when the committed crop window no
    // longer fits the measured frame; an empty function unregisters.
    virtual void SetCropInvalidCallback(std::function<void()> callback) = 0;

    // The card's hardware object, for the capture paths that drive the
    // frame store, stream multiplexer and DMA; null for a card without one.
    virtual Hardware_TRV* Hardware() { return nullptr; }
};

}  // namespace trv::dev
