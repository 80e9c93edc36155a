#pragma once
#include "device/core/DeviceModel.h"
#include "device/core/DeviceModelFactory.h"
#include "device/system/OpenHandleList.h"

#include <memory>
#include <vector>

namespace trv::dev {

// The root of the device model: discovers the cards through the factory's
// enumerators, groups them into API cards by the role letter of their
// serial numbers, answers the API's lookups by index and keeps the list of
// open source handles.
//
// It takes no lock of its own for its lists: they are fixed after
// construction, which runs under the API mutex. The open-handle list guards
// itself.
class SystemManager {
public:
    // Raises what discovery raises; nothing of a partial model survives.
    explicit SystemManager(DeviceModelFactory& factory);
    ~SystemManager();
    SystemManager(const SystemManager&) = delete;
    SystemManager& operator=(const SystemManager&) = delete;

    // Lookups: raise EException(-10) for a card outside the list, -4 for a
    // handle that is not open.
    ApiCard* GetVirtualDevice(int card);
    ApiSource* CheckHandle(const void* handle);
    int GetVirtualDeviceCount() const { return static_cast<int>(virtualDevices_.size()); }
    int GetPhysicalDeviceCount() const { return static_cast<int>(physicalDevices_.size()); }
    OpenHandleList& Handles() { return openHandles_; }

    bool OnDeviceFound(FoundDevice& device);

    // Operations behind the API; 0 (or a count) or an ERR_* code, and the
    // lookups' codes raised.
    int GetCardType(int card, int* type);
    int UpdateFirmware(int card, const char* path);
    int GetCardCount(int card, int* count);
    int GetCardInfo(int card, int subCard, int infoId, int size, void* buffer);
    int GetInputType(int card, int input, int* type);
    int GetSourceType(int card, int input, int source, int* type);
    int OpenSource(int card, int input, int source, void** handle);
    int ReleaseSource(void** handle);

private:
    void GroupCards();
    void ReportUnlistedCards();
    ApiCard* CreateApiCard(CardDevice& card, CardRole role);

    DeviceModelFactory& factory_;
    // Declared so that destruction runs in the order the model needs: the
    // handle list, the API cards (which close their sources and cards), the
    // physical devices, then the enumerators that own the found devices.
    std::vector<std::unique_ptr<DeviceEnumerator>> enumerators_;
    std::vector<std::unique_ptr<CardDevice>> physicalDevices_;
    std::vector<std::unique_ptr<ApiCard>> virtualDevices_;
    OpenHandleList openHandles_;
};

}  // namespace trv::dev
