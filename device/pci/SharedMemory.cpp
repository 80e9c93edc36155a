#include "device/pci/SharedMemory.h"

#include <cstring>

#include "device/core/EException.h"
#include "device/pci/LittleEndian.h"
#include "device/pci/SharedMutex.h"
#include "platform/ipc/IpcName.h"
#include "trvapi32_errors.h"

namespace trv::dev {

SharedMemory::SharedMemory(const std::string& name, uint32_t dataSize, trv::ipc::SharedRegion::Join join)
    : name_(name), dataSize_(dataSize)
{
    switch (region_.open(trv::ipc::ObjectPath(name), size_t(dataSize) + 4, SharedMutex::WaitLimitMs(), join)) {
        case trv::ipc::SharedRegion::Result::Ok:
            break;
        case trv::ipc::SharedRegion::Result::Busy:
            ThrowSetUpBusy(name, region_.busyHolder());
        case trv::ipc::SharedRegion::Result::SizeMismatch:
            ThrowRefused(region_.refusal(), ERR_NOT_SUPPORTED);
        case trv::ipc::SharedRegion::Result::Refused:
            ThrowRefused(region_.refusal(), ERR_GENERIC);
        default:
            throw EException(ERR_GENERIC);
    }
    if (region_.creator()) {
        std::memset(region_.data(), 0, size_t(dataSize) + 4);
        le::Put32(region_.data(), dataSize);
    } else if (le::Get32(region_.data()) != dataSize) {
        throw EException(ERR_NOT_SUPPORTED);
    }
}

SharedMemory::~SharedMemory() = default;

}  // namespace trv::dev
