#include "device/virtual/PhysicalCaptureCard.h"

#include "device/hardware/HardwareVideoPort.h"
#include "device/core/EException.h"
#include "device/hardware/Hardware_TRV.h"
#include "device/physical/PhysicalDevice_TRV.h"
#include "trvapi32_errors.h"

namespace trv::dev {

PhysicalCaptureCard::PhysicalCaptureCard(PhysicalDevice_TRV& card) : card_(card) {}

PhysicalCaptureCard::~PhysicalCaptureCard() = default;

int PhysicalCaptureCard::DeviceType() const
{
    return card_.DeviceType();
}
std::string PhysicalCaptureCard::SerialNumber() const
{
    return card_.SerialNumber();
}
int PhysicalCaptureCard::GetInfo(int infoId, int size, void* buffer)
{
    return card_.GetInfo(infoId, size, buffer);
}
bool PhysicalCaptureCard::CheckFpgaVersion()
{
    return card_.CheckFpgaVersion();
}
int PhysicalCaptureCard::Open()
{
    return card_.Open();
}

int PhysicalCaptureCard::Close()
{
    {
        std::lock_guard lock(portMutex_);
        port_.reset();
        portHardware_ = nullptr;
    }
    return card_.Close();
}

std::string PhysicalCaptureCard::ProductName() const
{
    return card_.Record().productName.data();
}

Hardware_TRV& PhysicalCaptureCard::OpenHardware()
{
    Hardware_TRV* hardware = card_.Hardware();
    if (!hardware)
        throw EException(ERR_DEVICE_NOT_OPEN);
    return *hardware;
}

uint32_t PhysicalCaptureCard::ReadTimer()
{
    return OpenHardware().ReadTimer();
}

void PhysicalCaptureCard::DumpRegisters(unsigned groupMask, char* text, int textSize)
{
    if (textSize <= 0)
        return;
    // One byte stays for the terminating zero.
    OpenHardware().DumpRegisters(groupMask, textSize - 1, text);
    text[textSize - 1] = '\0';
}

VideoCardPort* PhysicalCaptureCard::VideoPort()
{
    Hardware_TRV* hardware = card_.Hardware();
    std::lock_guard lock(portMutex_);
    if (!hardware) {
        return nullptr;
    }
    if (hardware != portHardware_) {
        port_ = std::make_unique<HardwareVideoPort>(*hardware);
        portHardware_ = hardware;
    }
    return port_.get();
}

}  // namespace trv::dev
