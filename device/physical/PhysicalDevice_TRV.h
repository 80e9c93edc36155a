#pragma once
#include "trvapi32_props.h"
#include <cstdint>
#include <memory>
#include <string>

#include "device/core/AsyncProcessThread.h"
#include "device/core/PeriodicEventThread.h"
#include "device/pci/SystemDevice.h"
#include "device/update/UpdatableCard.h"
#include "device/core/DeviceModel.h"

namespace trv::dev {

class Hardware_TRV;

// One capture card: binds the card function's system device to the card's
// register-level hardware object while the card is open, answers the card
// information queries and carries the card's share of a firmware update.
class PhysicalDevice_TRV : public CardDevice, public UpdatableCard {
public:
    ~PhysicalDevice_TRV() override;
    PhysicalDevice_TRV(const PhysicalDevice_TRV&) = delete;
    PhysicalDevice_TRV& operator=(const PhysicalDevice_TRV&) = delete;

    // CardDevice
    int DeviceType() const override { return systemDevice_->record.deviceType; }
    std::string SerialNumber() const override { return systemDevice_->record.serial.data(); }
    int GetInfo(int id, int size, void* out) override;
    bool CheckFpgaVersion() override;

    int Open();
    int Close();
    bool IsOpen() const { return open_; }

    // UpdatableCard
    int ClaimForUpdate() override;
    void StartFirmwareUpdate(const char* path) override;
    int EndFirmwareUpdate() override;
    trv::AutoResetEvent& UpdateDoneEvent() override { return updateThread_->DoneEvent(); }
    const AsyncRequest& UpdateRequest() override { return *updateThread_->Request(); }
    bool SignalFirmwareUpdater(int sig) override { return systemDevice_->SignalUpdater(sig); }

    Hardware_TRV* Hardware() const { return hardware_.get(); }
    SystemDevice* GetSystemDevice() const { return systemDevice_; }
    const DeviceRecord& Record() const { return systemDevice_->record; }
    const DeviceCapabilities& Capabilities() const { return systemDevice_->capabilities; }
    int32_t ExpectedFpgaVersion() const { return expectedFpgaVersion_; }

protected:
    PhysicalDevice_TRV(SystemDevice* systemDevice, int32_t expectedFpgaVersion);

    virtual int CreateHardware(std::unique_ptr<Hardware_TRV>* out) = 0;
    virtual void DestroyHardware(std::unique_ptr<Hardware_TRV>* hardware);
    virtual void SettleAfterReset() = 0;
    virtual void Poll();
    // Card information only some models answer (the DisplayPort ids).
    virtual int GetModelInfo(int id, int size, void* out);

    static int PutInt(int value, int size, void* out);

private:
    void RunFirmwareUpdate(AsyncRequest& request);

    bool open_ = false;
    bool claimedForUpdate_ = false;
    SystemDevice* systemDevice_;
    const int32_t expectedFpgaVersion_;
    std::unique_ptr<Hardware_TRV> hardware_;
    std::unique_ptr<PeriodicEventThread> pollThread_;
    std::unique_ptr<AsyncProcessThread> updateThread_;
};

}  // namespace trv::dev
