#include "device/system/SystemManager.h"

#include <cstdio>

#include "device/core/EException.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

bool IsCardType(int type)
{
    return type == 2 || type == 3 || type == 4;
}

char RoleOf(const CardDevice& card)
{
    std::string serial = card.SerialNumber();
    return serial.size() >= 5 ? serial[4] : '\0';
}

}  // namespace

SystemManager::SystemManager(DeviceModelFactory& factory) : factory_(factory)
{
    DeviceModelFactory::FoundCallback onFound = [this](FoundDevice& device) { return OnDeviceFound(device); };
    // Discovery back ends in order; each reports its devices while it is made.
    for (int i = 0;; ++i) {
        std::unique_ptr<DeviceEnumerator> enumerator = factory_.CreateEnumerator(i, onFound);
        if (!enumerator)
            break;
        enumerators_.push_back(std::move(enumerator));
    }
    GroupCards();
}

SystemManager::~SystemManager()
{
    // Before any card goes: a process that starts meanwhile must not find the
    // device table still listing cards whose shared objects are gone.
    for (auto& enumerator : enumerators_)
        enumerator->HoldForTeardown();
}

bool SystemManager::OnDeviceFound(FoundDevice& device)
{
    if (!IsCardType(device.DeviceType()))
        return false;
    std::unique_ptr<CardDevice> card = factory_.CreatePhysicalDevice(device);
    if (!card)
        return false;
    physicalDevices_.push_back(std::move(card));
    return true;
}

ApiCard* SystemManager::CreateApiCard(CardDevice& card, CardRole role)
{
    if (!IsCardType(card.DeviceType()))
        return nullptr;
    std::unique_ptr<ApiCard> device = factory_.CreateVirtualDevice(card.DeviceType(), role);
    if (!device)
        return nullptr;
    device->AddCard(&card);
    virtualDevices_.push_back(std::move(device));
    return virtualDevices_.back().get();
}

void SystemManager::GroupCards()
{
    for (auto& card : physicalDevices_)
        if (RoleOf(*card) == CARD_ROLE_MASTER)
            CreateApiCard(*card, CARD_ROLE_MASTER);
    // Slaves join only masters: single cards are not grouped yet.
    for (auto& card : physicalDevices_) {
        if (RoleOf(*card) != CARD_ROLE_SLAVE)
            continue;
        for (auto& device : virtualDevices_) {
            if (device->GetCardCount() > 0 && device->GetCard(0)->DeviceType() == card->DeviceType()) {
                device->AddCard(card.get());
                break;
            }
        }
    }
    for (auto& card : physicalDevices_)
        if (RoleOf(*card) == CARD_ROLE_SINGLE)
            CreateApiCard(*card, CARD_ROLE_SINGLE);
    for (auto& device : virtualDevices_)
        device->CreateInputs();
    ReportUnlistedCards();
}

// A card that joins no API card would otherwise vanish without a word.
void SystemManager::ReportUnlistedCards()
{
    for (auto& card : physicalDevices_) {
        bool listed = false;
        for (auto& device : virtualDevices_)
            for (int i = 0; i < device->GetCardCount(); ++i)
                listed = listed || device->GetCard(i) == card.get();
        if (listed)
            continue;
        const std::string serial = card->SerialNumber();
        const char* why = serial.empty() ? "it has no serial number"
                          : RoleOf(*card) == CARD_ROLE_SLAVE
                              ? "it is a slave card and no master card of its type was found"
                              : "the fifth character of its serial is no role letter (M, S or F)";
        std::fprintf(stderr, "TRVAPI32: the card with serial \"%s\" is not listed: %s\n", serial.c_str(), why);
    }
}

ApiCard* SystemManager::GetVirtualDevice(int card)
{
    if (card < 0 || card >= GetVirtualDeviceCount())
        throw EException(ERR_NO_SUCH_DEVICE);
    return virtualDevices_[static_cast<std::size_t>(card)].get();
}

ApiSource* SystemManager::CheckHandle(const void* handle)
{
    if (!openHandles_.Contains(handle))
        throw EException(ERR_INVALID_HANDLE);
    return static_cast<ApiSource*>(const_cast<void*>(handle));
}

int SystemManager::GetCardType(int card, int* type)
{
    if (!type)
        return ERR_INVALID_PARAMETER;
    *type = GetVirtualDevice(card)->Type();
    return ERR_NONE;
}

int SystemManager::UpdateFirmware(int card, const char* path)
{
    if (!path)
        return ERR_INVALID_PARAMETER;
    return GetVirtualDevice(card)->UpdateFirmware(path);
}

int SystemManager::GetCardCount(int card, int* count)
{
    if (!count)
        return ERR_INVALID_PARAMETER;
    *count = GetVirtualDevice(card)->GetCardCount();
    return ERR_NONE;
}

int SystemManager::GetCardInfo(int card, int subCard, int infoId, int size, void* buffer)
{
    return GetVirtualDevice(card)->GetCard(subCard)->GetInfo(infoId, size, buffer);
}

int SystemManager::GetInputType(int card, int input, int* type)
{
    if (!type)
        return ERR_INVALID_PARAMETER;
    *type = GetVirtualDevice(card)->GetInput(input)->InputType();
    return ERR_NONE;
}

int SystemManager::GetSourceType(int card, int input, int source, int* type)
{
    if (!type)
        return ERR_INVALID_PARAMETER;
    *type = GetVirtualDevice(card)->GetInput(input)->GetSource(source)->SourceType();
    return ERR_NONE;
}

int SystemManager::OpenSource(int card, int input, int source, void** handle)
{
    if (!handle)
        return ERR_INVALID_PARAMETER;
    ApiCard* device = GetVirtualDevice(card);
    ApiSource* target = device->GetInput(input)->GetSource(source);
    // Checked on every open, also of a source that is open already.
    for (int i = 0; i < device->GetCardCount(); ++i)
        if (!device->GetCard(i)->CheckFpgaVersion())
            return ERR_INCOMPATIBLE_FPGA;
    int result = openHandles_.Open(target);
    if (result < 0)
        return result;
    *handle = target;
    return result;
}

int SystemManager::ReleaseSource(void** handle)
{
    // Reading through a null pointer was the access violation of old.
    if (!handle)
        return ERR_ACCESS_VIOLATION;
    int result = openHandles_.Release(*handle);
    if (result < 0)
        return result;
    *handle = nullptr;
    return result;
}

}  // namespace trv::dev
