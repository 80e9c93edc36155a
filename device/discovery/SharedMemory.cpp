#include "device/discovery/SharedMemory.h"

#include <cstring>

#include "device/core/EException.h"
#include "device/discovery/LittleEndian.h"
#include "platform/ipc/IpcName.h"
#include "trvapi32_errors.h"

SharedMemory::SharedMemory(const std::string& name, uint32_t dataSize) : name_(name), dataSize_(dataSize)
{
    switch (region_.open(trv::ipc::PosixName(name), size_t(dataSize) + 4)) {
        case trv::ipc::SharedRegion::Result::Ok:
            break;
        case trv::ipc::SharedRegion::Result::SizeMismatch:
            throw EException(ERR_NOT_SUPPORTED);
        default:
            throw EException(ERR_GENERIC);
    }
    if (region_.creator()) {
        std::memset(region_.data(), 0, size_t(dataSize) + 4);
        trv::le::Put32(region_.data(), dataSize);
    } else if (trv::le::Get32(region_.data()) != dataSize) {
        throw EException(ERR_NOT_SUPPORTED);
    }
}

SharedMemory::~SharedMemory() = default;
