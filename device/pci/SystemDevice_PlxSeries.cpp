#include "device/pci/SystemDevice_PlxSeries.h"

#include <cstdio>

#include "device/core/EException.h"
#include "device/pci/CardVersions.h"
#include "device/update/UpdaterLaunch.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

constexpr uint32_t kDmaLocalAddress = 0x105FF0;
constexpr uint64_t kDmaTimeoutMs = 4000;
constexpr int kVpdOffset = 128;
constexpr int kVpdBytes = 128;

}  // namespace

// --- SystemDevice_PlxSeries ---

SystemDevice_PlxSeries::SystemDevice_PlxSeries(const std::string& name, const PlxDeviceKey& key)
    : SystemDevice(name, kRecordSize, true), key_(key)
{
}

SystemDevice_PlxSeries::SystemDevice_PlxSeries(const std::string& name, int32_t recordSize)
    : SystemDevice_PlxSeries(name, std::make_unique<SharedObject>(name, recordSize))
{
}

SystemDevice_PlxSeries::SystemDevice_PlxSeries(const std::string& name, std::unique_ptr<SharedObject> shared)
    : SystemDevice(name, std::move(shared), false)
{
    ReadShared();
}

int SystemDevice_PlxSeries::WriteShared()
{
    SystemDevice::WriteShared();
    if (shared_->RecordSize() < kRecordSize)
        return 0;
    uint8_t* rec = nullptr;
    shared_->LockRecord(&rec);
    std::copy(key_.bytes.begin(), key_.bytes.end(), rec + kBaseRecordSize);
    shared_->UnlockRecord(&rec);
    return 0;
}

int SystemDevice_PlxSeries::ReadShared()
{
    const std::vector<uint8_t> published = shared_->ReadRecord();
    DecodeShared(published);
    if (published.size() >= size_t(kRecordSize))
        std::copy(published.begin() + kBaseRecordSize, published.begin() + kRecordSize, key_.bytes.begin());
    return 0;
}

int SystemDevice_PlxSeries::PublishRecord()
{
    try {
        return WriteShared();
    } catch (const EException& e) {
        return e.code;  // the probe's claim is still released by the caller
    }
}

int SystemDevice_PlxSeries::ClaimAndMap(uint8_t bar, std::shared_ptr<RegisterWindow>* window)
{
    int rc = SystemDevice::Claim();
    if (rc < 0)
        return rc;
    if (PlxPci_DeviceOpen(&key_, &plxDevice_) != ApiSuccess) {
        SystemDevice::Release();
        return ERR_DEVICE_ALREADY_OPEN;
    }
    if (PlxPci_PciBarMap(&plxDevice_, bar, window) != ApiSuccess || !*window) {
        PlxPci_DeviceClose(&plxDevice_);
        SystemDevice::Release();
        return ERR_DEVICE_NOT_READY;
    }
    return 0;
}

int SystemDevice_PlxSeries::ResetFunction()
{
    PlxPci_DeviceReset(&plxDevice_);
    return 0;
}

int SystemDevice_PlxSeries::ClaimForProbe(bool* claimedHere)
{
    *claimedHere = false;
    if (claimed)
        return 0;
    int rc = Claim();
    *claimedHere = rc == 0;
    return rc;
}

int SystemDevice_PlxSeries::UnmapAndRelease(std::shared_ptr<RegisterWindow>* window)
{
    if (!claimed)
        return ERR_DEVICE_NOT_OPEN;
    PlxPci_PciBarUnmap(&plxDevice_, window);
    window->reset();
    PlxPci_DeviceClose(&plxDevice_);
    return SystemDevice::Release();
}

// --- SystemDevice_Plx8111 ---

int SystemDevice_Plx8111::Claim()
{
    return ClaimAndMap(0, &bar0);
}
int SystemDevice_Plx8111::Release()
{
    return UnmapAndRelease(&bar0);
}

int SystemDevice_Plx8111::Reset()
{
    return ResetFunction();
}

int SystemDevice_Plx8111::Probe()
{
    bool claimedHere = false;
    if (int rc = ClaimForProbe(&claimedHere); rc < 0)
        return rc;
    // A 64-bit process needs none of the bridge set-up a 32-bit process on a
    // 64-bit system does.
    record.deviceType = DEVICE_TYPE_BRIDGE;
    int rc = PublishRecord();
    if (claimedHere)
        Release();
    return rc;
}

int SystemDevice_Plx8111::UpdateFirmware(const char* packagePath)
{
    return RunFirmwareUpdater({key_.bus(), key_.slot(), key_.function(), record.deviceType}, packagePath, &updater_);
}

// --- SystemDevice_Plx8311 ---

int SystemDevice_Plx8311::Claim()
{
    return ClaimAndMap(2, &bar2);
}
int SystemDevice_Plx8311::Release()
{
    return UnmapAndRelease(&bar2);
}

int SystemDevice_Plx8311::Reset()
{
    return ResetFunction();
}

int SystemDevice_Plx8311::Probe()
{
    bool claimedHere = false;
    if (int rc = ClaimForProbe(&claimedHere); rc < 0)
        return rc;
    // Releases what the probe claimed and gives back its result.
    auto finish = [&](int code) {
        if (claimedHere)
            Release();
        return code;
    };

    uint8_t vpd[kVpdBytes];
    for (int i = 0; i < kVpdBytes; i += 4) {
        PlxStatus status = ApiFailed;
        uint32_t word = PlxPci_VpdRead(&plxDevice_, static_cast<uint16_t>(kVpdOffset + i), &status);
        if (status != ApiSuccess)
            return finish(ERR_DEVICE_NOT_READY);
        vpd[i] = uint8_t(word);
        vpd[i + 1] = uint8_t(word >> 8);
        vpd[i + 2] = uint8_t(word >> 16);
        vpd[i + 3] = uint8_t(word >> 24);
    }
    VpdInfo info;
    if (!ParseVpd(vpd, &info))
        return finish(ERR_DEVICE_NOT_READY);
    DeviceRecord::SetText(record.productName, info.productName);
    DeviceRecord::SetText(record.serial, info.serial);
    capabilities.memorySize = info.memorySize;
    capabilities.maxPixelClock = info.maxPixelClock;

    switch (key_.deviceId()) {
        case 0x3272:
            record.deviceType = DEVICE_TYPE_LVDS;
            break;
        case 0x3273:
            record.deviceType = DEVICE_TYPE_DP;
            break;
        case 0x3275:
            record.deviceType = DEVICE_TYPE_HDMI_DVI;
            break;
        default:
            record.deviceType = DEVICE_TYPE_NONE;
            break;
    }
    record.deviceName.fill(0);
    std::snprintf(record.deviceName.data(), record.deviceName.size(), "Plx8311_v%d%d-%d", 6, 40, key_.driverNumber());

    int32_t fpga = -1, firmware = -1;
    try {
        if (QueryCardVersions(bar2, &fpga, &firmware) != 0)
            fpga = firmware = -1;
    } catch (...) {
        finish(0);
        throw;
    }
    record.fpgaVersion = fpga;
    record.firmwareVersion = firmware;
    return finish(PublishRecord());
}

int SystemDevice_Plx8311::CloseDmaChannel(bool forced)
{
    PlxStatus status = PlxPci_DmaChannelClose(&plxDevice_, 0);
    if (status != ApiDmaInProgress && !forced)
        return 0;
    Reset();
    trv::SleepMs(1000);
    PlxPci_DmaChannelClose(&plxDevice_, 0);
    return ERR_DMA_FAILED;
}

int SystemDevice_Plx8311::DmaRead(void* buffer, int size)
{
    if (PlxPci_DmaChannelOpen(&plxDevice_, 0, nullptr) != ApiSuccess) {
        CloseDmaChannel(true);
        return ERR_DMA_NOT_READY;
    }
    PlxDmaProperties props{};
    if (PlxPci_DmaGetProperties(&plxDevice_, 0, &props) != ApiSuccess) {
        CloseDmaChannel(false);
        return ERR_DMA_NOT_READY;
    }
    props.ReadyInput = 1;
    props.Burst = 1;
    props.BurstInfinite = 1;
    props.ConstAddrLocal = 1;
    props.DemandMode = 1;
    props.LocalBusWidth = 2;
    if (PlxPci_DmaSetProperties(&plxDevice_, 0, &props) != ApiSuccess) {
        CloseDmaChannel(false);
        return ERR_DMA_NOT_READY;
    }
    PlxDmaParams params{};
    params.UserBuffer = buffer;
    params.LocalAddr = kDmaLocalAddress;
    params.ByteCount = static_cast<uint32_t>(size);
    params.Direction = PlxDmaLocalToPci;
    if (PlxPci_DmaTransferUserBuffer(&plxDevice_, 0, &params, kDmaTimeoutMs) != ApiSuccess) {
        CloseDmaChannel(true);
        return ERR_DMA_TIMEOUT;
    }
    return CloseDmaChannel(false);
}

int SystemDevice_Plx8311::UpdateFirmware(const char* packagePath)
{
    if (companion == nullptr)
        return ERR_SERVICE_DRIVER_MISSING;
    companion->record = record;
    return companion->UpdateFirmware(packagePath);
}

}  // namespace trv::dev
