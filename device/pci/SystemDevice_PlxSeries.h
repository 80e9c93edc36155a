#pragma once
#include <memory>
#include <string>

#include "device/pci/SystemDevice.h"
#include "device/update/UpdaterLaunch.h"
#include "device/plx/PlxApi.h"

namespace trv::dev {

// A function found through the bridge kit: keeps the kit's key, published
// behind the record, and the kit's device object while open.
class SystemDevice_PlxSeries : public SystemDevice {
public:
    static constexpr int32_t kRecordSize = kBaseRecordSize + PlxDeviceKey::kSize;  // 361

    // Probed by this process.
    SystemDevice_PlxSeries(const std::string& name, const PlxDeviceKey& key);
    // Re-created from the published record of another process's probe.
    SystemDevice_PlxSeries(const std::string& name, int32_t recordSize);
    SystemDevice_PlxSeries(const std::string& name, std::unique_ptr<SharedObject> shared);

    int WriteShared() override;
    int ReadShared() override;
    int ExtraRecordSize() const override { return PlxDeviceKey::kSize; }

    const PlxDeviceKey& Key() const { return key_; }

protected:
    // Opens the function and maps one BAR; the claim's codes.
    int ClaimAndMap(uint8_t bar, std::shared_ptr<RegisterWindow>* window);
    // WriteShared for a probe: a code instead of an exception when the
    // record's lock stays held elsewhere.
    int PublishRecord();
    int UnmapAndRelease(std::shared_ptr<RegisterWindow>* window);
    int ResetFunction();
    // A probe claims the function for its own duration only when it was not
    // claimed already.
    int ClaimForProbe(bool* claimedHere);

    PlxDeviceKey key_;
    PlxDeviceObject plxDevice_;
};

// A card's PCI Express bridge: its BAR 0 carries the JTAG pins, so the
// firmware updater is started through it.
class SystemDevice_Plx8111 : public SystemDevice_PlxSeries {
public:
    using SystemDevice_PlxSeries::SystemDevice_PlxSeries;

    int Claim() override;
    int Release() override;
    int Reset() override;
    int UpdateFirmware(const char* packagePath) override;
    bool SignalUpdater(int sig) override { return updater_.Signal(sig); }
    int Probe() override;

    std::shared_ptr<RegisterWindow> bar0;

private:
    UpdaterProcess updater_;
};

class SystemDevice_PlxShadow : public SystemDevice_PlxSeries {
public:
    using SystemDevice_PlxSeries::SystemDevice_PlxSeries;
};

// The card function: register blocks on BAR 2, captured data by DMA.
class SystemDevice_Plx8311 : public SystemDevice_PlxSeries {
public:
    using SystemDevice_PlxSeries::SystemDevice_PlxSeries;

    int Claim() override;
    int Release() override;
    int Reset() override;
    int DmaRead(void* buffer, int size) override;
    int UpdateFirmware(const char* packagePath) override;
    bool SignalUpdater(int sig) override { return companion && companion->SignalUpdater(sig); }
    int Probe() override;

    std::shared_ptr<RegisterWindow> bar2;
    SystemDevice_Plx8111* companion = nullptr;  // not owned
    SystemDevice_PlxShadow* shadow = nullptr;   // not owned

private:
    int CloseDmaChannel(bool forced);
};

}  // namespace trv::dev
