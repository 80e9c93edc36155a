#pragma once
// A physical card as its API card captures from it.
#include "device/connection/CaptureCard.h"

#include <memory>
#include <mutex>

namespace trv::dev {

class Hardware_TRV;
class HardwareVideoPort;
class PhysicalDevice_TRV;

class PhysicalCaptureCard final : public CaptureCard {
public:
    explicit PhysicalCaptureCard(PhysicalDevice_TRV& card);
    ~PhysicalCaptureCard() override;

    int DeviceType() const override;
    std::string SerialNumber() const override;
    int GetInfo(int infoId, int size, void* buffer) override;
    bool CheckFpgaVersion() override;
    int Open() override;
    int Close() override;
    std::string ProductName() const override;
    uint32_t ReadTimer() override;
    void DumpRegisters(unsigned groupMask, char* text, int textSize) override;
    VideoCardPort* VideoPort() override;

    PhysicalDevice_TRV& Card() const { return card_; }

private:
    Hardware_TRV& OpenHardware();

    PhysicalDevice_TRV& card_;
    std::mutex portMutex_;
    // Made for the hardware object of the current open; a new open makes a new one.
    Hardware_TRV* portHardware_ = nullptr;
    std::unique_ptr<HardwareVideoPort> port_;
};

}  // namespace trv::dev
