#pragma once
// The video services of an open card, taken from its hardware object and
// register blocks.
#include "device/hardware/VideoCardPort.h"

#include <array>
#include <memory>

namespace trv::dev {

class Hardware_TRV;

class HardwareVideoPort final : public VideoCardPort {
public:
    explicit HardwareVideoPort(Hardware_TRV& hardware);
    ~HardwareVideoPort() override;

    int GetTiming(VideoTiming& timing) override;
    int SetPixelFormat(const CaptureFormat& format) override;
    int SetCrop(const CaptureFormat& format, int cardCount) override;
    int GetFrameGeometry(FrameGeometry& geometry) override;
    bool VideoActive() override;
    int GetMemorySize() override;
    int GetLastSlot() override;
    int GetFillLevel() override;
    bool IsLocked() override;
    bool SyncStatusBitClear(int bit) override;
    void CrcSetMasks(uint16_t r, uint16_t g, uint16_t b) override;
    void CrcSetTargets(int32_t r, int32_t g, int32_t b) override;
    void CrcArm() override;
    void CrcSetEnable(bool enable) override;
    int CrcReadCounters(CrcCounters& counters) override;
    int CrcReadFrameCrc(int32_t& r, int32_t& g, int32_t& b) override;
    int ReadLinkStatus(LinkStatus& status) override;
    int ReadProcessorBlock(int selector, int length, uint8_t* data) override;
    EdidEepromPort* EdidEeprom(int inputType) override;
    void SetCropInvalidCallback(std::function<void()> callback) override;
    Hardware_TRV* Hardware() override { return &hardware_; }

private:
    class Eeprom;

    Hardware_TRV& hardware_;
    // One per input kind with an EEPROM (DisplayPort, HDMI, DVI).
    std::array<std::unique_ptr<Eeprom>, 3> eeproms_;
};

}  // namespace trv::dev
