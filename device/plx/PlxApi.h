#pragma once
#include <cstdint>
#include <memory>

#include "device/plx/PlxBackend.h"
#include "device/plx/PlxTypes.h"
#include "device/plx/RegisterWindow.h"

// The kit's device object of an open function: empty until PlxPci_DeviceOpen
// fills it, emptied again by PlxPci_DeviceClose.
struct PlxDeviceObject {
    std::unique_ptr<PlxOpenDevice> open;
    bool IsOpen() const { return open != nullptr; }
};

// The PCI-bridge kit calls the device library uses, forwarded to the
// installed back end. A null or closed device object gives ApiInvalidHandle.
PlxStatus PlxPci_DeviceFind(PlxDeviceKey* key, uint16_t index);
PlxStatus PlxPci_DeviceOpen(const PlxDeviceKey* key, PlxDeviceObject* device);
PlxStatus PlxPci_DeviceClose(PlxDeviceObject* device);
PlxStatus PlxPci_DeviceReset(PlxDeviceObject* device);
PlxStatus PlxPci_PciBarMap(PlxDeviceObject* device, uint8_t bar, std::shared_ptr<RegisterWindow>* out);
PlxStatus PlxPci_PciBarUnmap(PlxDeviceObject* device, std::shared_ptr<RegisterWindow>* window);
uint32_t PlxPci_VpdRead(PlxDeviceObject* device, uint16_t offset, PlxStatus* status);
PlxStatus PlxPci_DmaChannelOpen(PlxDeviceObject* device, uint8_t channel, void* reserved);
PlxStatus PlxPci_DmaGetProperties(PlxDeviceObject* device, uint8_t channel, PlxDmaProperties* props);
PlxStatus PlxPci_DmaSetProperties(PlxDeviceObject* device, uint8_t channel, const PlxDmaProperties* props);
PlxStatus PlxPci_DmaTransferUserBuffer(PlxDeviceObject* device, uint8_t channel, const PlxDmaParams* params,
                                       uint64_t timeoutMs);
PlxStatus PlxPci_DmaChannelClose(PlxDeviceObject* device, uint8_t channel);
