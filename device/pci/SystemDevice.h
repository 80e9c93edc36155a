#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/pci/SharedObject.h"
#include "device/pci/DeviceRecord.h"
#include "device/core/DeviceModel.h"

namespace trv::dev {

// One PCI function of a card as the bridge kit sees it, with its record
// published for other processes through its shared object.
class SystemDevice : public FoundDevice {
public:
    static constexpr int kBaseRecordSize = DeviceRecord::kSize + DeviceCapabilities::kSize;  // 325

    ~SystemDevice() override;
    int DeviceType() const override { return record.deviceType; }
    SystemDevice(const SystemDevice&) = delete;
    SystemDevice& operator=(const SystemDevice&) = delete;

    virtual int WriteShared();
    // Reads the published record without waiting out another process's hold
    // on it (see SharedObject::ReadRecord).
    virtual int ReadShared();
    virtual int Claim();
    virtual int Release();
    virtual int Reset();
    virtual int DmaRead(void* buffer, int size);
    virtual int UpdateFirmware(const char* packagePath);
    // Sends sig to the updater that UpdateFirmware runs; false when none runs.
    virtual bool SignalUpdater(int) { return false; }
    virtual int Probe();
    virtual int ExtraRecordSize() const = 0;

    int SharedRecordSize() const { return kBaseRecordSize + ExtraRecordSize(); }

    DeviceRecord record;
    DeviceCapabilities capabilities;
    const std::string name;
    bool claimed = false;
    const bool probed;

protected:
    // The record and capabilities from a copy of the published record.
    void DecodeShared(const std::vector<uint8_t>& published);

    // recordSize: the size of the published record (the subclass's
    // SharedRecordSize, which cannot be asked for during construction).
    SystemDevice(const std::string& name, int32_t recordSize, bool probed);
    // Over a shared object the caller opened already.
    SystemDevice(const std::string& name, std::unique_ptr<SharedObject> shared, bool probed);

    std::unique_ptr<SharedObject> shared_;
};

}  // namespace trv::dev
