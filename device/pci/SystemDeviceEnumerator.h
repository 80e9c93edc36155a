#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/pci/SharedLookupTable.h"
#include "device/pci/SystemDevice.h"
#include "device/core/DeviceModel.h"

namespace trv::dev {

// Finds the system devices of one back end. The first process probes the
// hardware and publishes the cards in the shared device table; later processes
// re-create the devices from the table without touching the hardware.
class SystemDeviceEnumerator : public DeviceEnumerator {
public:
    // Called for every device found; true accepts it for publishing.
    using Callback = std::function<bool(SystemDevice*)>;

    ~SystemDeviceEnumerator() override;
    SystemDeviceEnumerator(const SystemDeviceEnumerator&) = delete;
    SystemDeviceEnumerator& operator=(const SystemDeviceEnumerator&) = delete;

    const std::vector<std::unique_ptr<SystemDevice>>& Devices() const { return devices_; }
    // True when this process created the table and so probed the hardware.
    bool Probed() const { return sharedTable_->Creator(); }
    // Keeps other processes out of the table until this one has let go of
    // every card (see SharedLookupTable).
    void HoldForTeardown() override { sharedTable_->HoldForTeardown(); }

protected:
    SystemDeviceEnumerator(const std::string& backendName, Callback callback);

    // Runs discovery once; the subclass constructor calls it.
    void Enumerate();

    virtual void PairDevices() {}
    // False: no function with this index (the probe ends). True with a device,
    // or with null when the function is skipped.
    virtual bool FindDevice(int index, std::unique_ptr<SystemDevice>* out) = 0;
    // Null when the card's shared object holds no record of a known kind
    // (made afresh by this process: its holders have ended).
    virtual std::unique_ptr<SystemDevice> CreateFromShared(const std::string& name, int32_t recordSize) = 0;

    std::unique_ptr<SharedLookupTable> sharedTable_;
    Callback callback_;
    std::vector<std::unique_ptr<SystemDevice>> devices_;
    int deviceCount_ = 0;

private:
    // False when this process is to probe: it created the table, or took it
    // over because a card it lists was lost.
    bool LoadFromSharedTable();
    void PublishDevices();
    void PublishEntry(const std::string& name, int32_t recordSize);
};

class SystemDeviceEnumerator_Plx : public SystemDeviceEnumerator {
public:
    explicit SystemDeviceEnumerator_Plx(Callback callback);

protected:
    void PairDevices() override;
    bool FindDevice(int index, std::unique_ptr<SystemDevice>* out) override;
    std::unique_ptr<SystemDevice> CreateFromShared(const std::string& name, int32_t recordSize) override;
};

// The second back end of the original system: its table exists and stays empty.
class SystemDeviceEnumerator_Jungo : public SystemDeviceEnumerator {
public:
    explicit SystemDeviceEnumerator_Jungo(Callback callback);

protected:
    bool FindDevice(int, std::unique_ptr<SystemDevice>*) override { return false; }
    std::unique_ptr<SystemDevice> CreateFromShared(const std::string&, int32_t) override { return nullptr; }
};

}  // namespace trv::dev
