#include "device/plx/PlxApi.h"

#include <mutex>

namespace {

// Function-local, so that a back end registered from another file's static
// initializer finds the registry already constructed.
struct Registry {
    std::mutex lock;
    std::shared_ptr<PlxBackend> backend;
    std::function<std::shared_ptr<PlxBackend>()> factory;
    bool factoryTried = false;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

PlxOpenDevice* OpenOf(PlxDeviceObject* device)
{
    return device ? device->open.get() : nullptr;
}

}  // namespace

std::shared_ptr<PlxBackend> InstallPlxBackend(std::shared_ptr<PlxBackend> backend)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    std::swap(r.backend, backend);
    return backend;
}

std::shared_ptr<PlxBackend> CurrentPlxBackend()
{
    Registry& r = TheRegistry();
    std::function<std::shared_ptr<PlxBackend>()> factory;
    {
        std::lock_guard<std::mutex> lock(r.lock);
        if (r.backend || r.factoryTried || !r.factory)
            return r.backend;
        r.factoryTried = true;
        factory = r.factory;
    }
    // Built outside the lock: a back end may take time to set itself up.
    std::shared_ptr<PlxBackend> made = factory();
    std::lock_guard<std::mutex> lock(r.lock);
    if (!r.backend)
        r.backend = std::move(made);
    return r.backend;
}

void SetPlxBackendFactory(std::function<std::shared_ptr<PlxBackend>()> factory)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.factory = std::move(factory);
    r.factoryTried = false;
}

PlxStatus PlxPci_DeviceFind(PlxDeviceKey* key, uint16_t index)
{
    if (!key)
        return ApiNullParam;
    std::shared_ptr<PlxBackend> backend = CurrentPlxBackend();
    if (!backend)
        return ApiNoActiveDriver;
    return backend->Find(*key, index);
}

PlxStatus PlxPci_DeviceOpen(const PlxDeviceKey* key, PlxDeviceObject* device)
{
    if (!key || !device)
        return ApiNullParam;
    if (device->IsOpen())
        return ApiObjectAlreadyAllocated;
    std::shared_ptr<PlxBackend> backend = CurrentPlxBackend();
    if (!backend)
        return ApiNoActiveDriver;
    return backend->Open(*key, device->open);
}

PlxStatus PlxPci_DeviceClose(PlxDeviceObject* device)
{
    if (!OpenOf(device))
        return ApiInvalidHandle;
    device->open.reset();
    return ApiSuccess;
}

PlxStatus PlxPci_DeviceReset(PlxDeviceObject* device)
{
    PlxOpenDevice* open = OpenOf(device);
    return open ? open->Reset() : ApiInvalidHandle;
}

PlxStatus PlxPci_PciBarMap(PlxDeviceObject* device, uint8_t bar, std::shared_ptr<RegisterWindow>* out)
{
    PlxOpenDevice* open = OpenOf(device);
    if (!open)
        return ApiInvalidHandle;
    if (!out)
        return ApiNullParam;
    return open->BarMap(bar, *out);
}

PlxStatus PlxPci_PciBarUnmap(PlxDeviceObject* device, std::shared_ptr<RegisterWindow>* window)
{
    PlxOpenDevice* open = OpenOf(device);
    if (!open)
        return ApiInvalidHandle;
    if (!window || !*window)
        return ApiNullParam;
    PlxStatus status = open->BarUnmap(*window);
    if (status == ApiSuccess)
        window->reset();
    return status;
}

uint32_t PlxPci_VpdRead(PlxDeviceObject* device, uint16_t offset, PlxStatus* status)
{
    PlxOpenDevice* open = OpenOf(device);
    PlxStatus local = ApiInvalidHandle;
    uint32_t value = 0;
    if (open)
        value = open->VpdRead(offset, &local);
    if (status)
        *status = local;
    return value;
}

PlxStatus PlxPci_DmaChannelOpen(PlxDeviceObject* device, uint8_t channel, void*)
{
    PlxOpenDevice* open = OpenOf(device);
    return open ? open->DmaChannelOpen(channel) : ApiInvalidHandle;
}

PlxStatus PlxPci_DmaGetProperties(PlxDeviceObject* device, uint8_t channel, PlxDmaProperties* props)
{
    PlxOpenDevice* open = OpenOf(device);
    if (!open)
        return ApiInvalidHandle;
    return props ? open->DmaGetProperties(channel, *props) : ApiNullParam;
}

PlxStatus PlxPci_DmaSetProperties(PlxDeviceObject* device, uint8_t channel, const PlxDmaProperties* props)
{
    PlxOpenDevice* open = OpenOf(device);
    if (!open)
        return ApiInvalidHandle;
    return props ? open->DmaSetProperties(channel, *props) : ApiNullParam;
}

PlxStatus PlxPci_DmaTransferUserBuffer(PlxDeviceObject* device, uint8_t channel, const PlxDmaParams* params,
                                       uint64_t timeoutMs)
{
    PlxOpenDevice* open = OpenOf(device);
    if (!open)
        return ApiInvalidHandle;
    if (!params || (!params->UserBuffer && params->ByteCount != 0))
        return ApiNullParam;
    return open->DmaTransferUserBuffer(channel, *params, timeoutMs);
}

PlxStatus PlxPci_DmaChannelClose(PlxDeviceObject* device, uint8_t channel)
{
    PlxOpenDevice* open = OpenOf(device);
    return open ? open->DmaChannelClose(channel) : ApiInvalidHandle;
}
