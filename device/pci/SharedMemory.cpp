#include "device/pci/SharedMemory.h"

#include <cstdio>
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
            ThrowSetUpBusy(name, region_.busyHolder(), region_.busyClosing());
        case trv::ipc::SharedRegion::Result::SizeMismatch:
            ThrowRefused(region_.refusal(), ERR_NOT_SUPPORTED);
        default:
            ThrowRefused(region_.refusal(), ERR_GENERIC);
    }
    if (region_.creator())
        Initialise();
    else if (le::Get32(region_.data()) != dataSize)
        throw EException(ERR_NOT_SUPPORTED);
}

void SharedMemory::Initialise()
{
    std::memset(region_.data(), 0, size_t(dataSize_) + 4);
    le::Put32(region_.data(), dataSize_);
}

bool SharedMemory::HoldForTeardown()
{
    if (region_.holdForTeardown())
        return true;
    std::fprintf(stderr, "TRVAPI32: %s is being %s by process %d; gave up after %d ms and closes without waiting\n",
                 name_.c_str(), region_.busyClosing() ? "closed" : "set up", int(region_.busyHolder()),
                 SharedMutex::WaitLimitMs());
    return false;
}

bool SharedMemory::TakeOver()
{
    if (!region_.takeOver())
        return false;
    Initialise();
    return true;
}

SharedMemory::~SharedMemory() = default;

}  // namespace trv::dev
