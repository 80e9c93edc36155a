#include "device/physical/PhysicalDevice_TRV.h"

#include <cstring>

#include "device/hardware/Hardware_TRV.h"
#include "platform/settings/DebugSettings.h"
#include "trvapi32_errors.h"

PhysicalDevice_TRV::PhysicalDevice_TRV(SystemDevice* systemDevice, int32_t expectedFpgaVersion)
    : systemDevice_(systemDevice), expectedFpgaVersion_(expectedFpgaVersion)
{
    updateThread_ = std::make_unique<AsyncProcessThread>([this](AsyncRequest& r) { RunFirmwareUpdate(r); }, "FwUpdate");
    updateThread_->Start();
}

PhysicalDevice_TRV::~PhysicalDevice_TRV()
{
    Close();
    updateThread_.reset();
}

int PhysicalDevice_TRV::PutInt(int value, int size, void* out)
{
    if (size == 0)
        return 4;
    if (size < 4 || out == nullptr)
        return ERR_INVALID_PARAMETER;
    std::memcpy(out, &value, 4);
    return 0;
}

namespace {

int PutText(const char* text, int size, void* out)
{
    int needed = static_cast<int>(std::strlen(text)) + 1;
    if (size == 0)
        return needed;
    if (size < needed || out == nullptr)
        return ERR_INVALID_PARAMETER;
    std::memcpy(out, text, needed);
    return 0;
}

}  // namespace

int PhysicalDevice_TRV::GetInfo(int id, int size, void* out)
{
    const DeviceRecord& r = systemDevice_->record;
    switch (id) {
        case CARD_INFO_REPROBE:
            return systemDevice_->Probe();
        case CARD_INFO_DEVICE_TYPE:
            return PutInt(r.deviceType, size, out);
        case CARD_INFO_PRODUCT_NAME:
            return PutText(r.productName.data(), size, out);
        case CARD_INFO_SERIAL:
            return PutText(r.serial.data(), size, out);
        case CARD_INFO_DEVICE_NAME:
            return PutText(r.deviceName.data(), size, out);
        case CARD_INFO_FPGA_VERSION:
            return PutInt(r.fpgaVersion, size, out);
        case CARD_INFO_FIRMWARE_VERSION:
            return PutInt(r.firmwareVersion, size, out);
        case CARD_INFO_VERSION_OK:
            return PutInt(CheckFpgaVersion() ? 1 : 0, size, out);
        case CARD_INFO_EXPECTED_FPGA_VERSION:
            return PutInt(expectedFpgaVersion_, size, out);
        default:
            return GetModelInfo(id, size, out);
    }
}

int PhysicalDevice_TRV::GetModelInfo(int, int, void*)
{
    return ERR_INVALID_PARAMETER;
}

bool PhysicalDevice_TRV::CheckFpgaVersion()
{
    if (trv::ReadDebugSetting("VersionCheckDisabled", 0) != 0)
        return true;
    return systemDevice_->record.fpgaVersion == expectedFpgaVersion_;
}

int PhysicalDevice_TRV::Open()
{
    if (open_)
        return 0;
    int rc = systemDevice_->Claim();
    if (rc < 0)
        return rc;
    if (trv::ReadDebugSetting("ResetDisabled", 0) == 0) {
        systemDevice_->Reset();
        SettleAfterReset();
    }
    try {
        rc = CreateHardware(&hardware_);
    } catch (...) {
        hardware_.reset();
        systemDevice_->Release();
        throw;
    }
    if (rc < 0) {
        hardware_.reset();
        systemDevice_->Release();
        return rc;
    }
    pollThread_ = std::make_unique<PeriodicEventThread>(
        100, [this] { Poll(); }, "CardPoll");
    pollThread_->Start();
    open_ = true;
    return 0;
}

int PhysicalDevice_TRV::Close()
{
    if (!open_)
        return 0;
    pollThread_.reset();  // waits for a poll in progress
    DestroyHardware(&hardware_);
    systemDevice_->Release();
    open_ = false;
    return 0;
}

void PhysicalDevice_TRV::Poll()
{
    if (hardware_ && !hardware_->imf.IsLocked())
        hardware_->PollTiming();
}

int PhysicalDevice_TRV::ClaimForUpdate()
{
    if (open_)
        return 0;
    int rc = systemDevice_->Claim();
    claimedForUpdate_ = rc == 0;
    return rc;
}

void PhysicalDevice_TRV::StartFirmwareUpdate(const char* path)
{
    AsyncRequest* r = updateThread_->Request();
    r->text = path ? path : "";
    r->length = static_cast<int32_t>(r->text.size()) + 1;
    r->result = 0;
    updateThread_->Trigger();
}

void PhysicalDevice_TRV::RunFirmwareUpdate(AsyncRequest& request)
{
    request.result = systemDevice_->UpdateFirmware(request.text.c_str());
}

int PhysicalDevice_TRV::EndFirmwareUpdate()
{
    AsyncRequest* r = updateThread_->Request();
    r->text.clear();
    r->length = 0;
    r->result = 0;
    if (!claimedForUpdate_)
        return 0;
    claimedForUpdate_ = false;
    return systemDevice_->Release();
}

void PhysicalDevice_TRV::DestroyHardware(std::unique_ptr<Hardware_TRV>* hardware)
{
    hardware->reset();
}
