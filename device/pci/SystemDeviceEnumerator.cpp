#include "device/pci/SystemDeviceEnumerator.h"

#include <cstdio>

#include "device/core/EException.h"
#include "device/pci/SystemDevice_PlxSeries.h"
#include "device/plx/PlxApi.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

std::u16string Widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

}  // namespace

SystemDeviceEnumerator::SystemDeviceEnumerator(const std::string& backendName, Callback callback)
    : sharedTable_(std::make_unique<SharedLookupTable>("DeviceLookupTable." + backendName)),
      callback_(std::move(callback))
{
}

SystemDeviceEnumerator::~SystemDeviceEnumerator()
{
    devices_.clear();
    sharedTable_.reset();
}

void SystemDeviceEnumerator::Enumerate()
{
    // A creator holds the table's init lock until everything is published, so
    // a process that starts meanwhile waits and then sees every card.
    struct FinishInit {
        SharedLookupTable* t;
        ~FinishInit() { t->FinishInit(); }
    } finish{sharedTable_.get()};

    if (LoadFromSharedTable())
        return;
    for (int index = 0;; ++index) {
        std::unique_ptr<SystemDevice> device;
        if (!FindDevice(index, &device))
            break;
        if (device)
            devices_.push_back(std::move(device));
    }
    PairDevices();
    PublishDevices();
}

bool SystemDeviceEnumerator::LoadFromSharedTable()
{
    if (sharedTable_->Creator())
        return false;
    for (int i = 0; i < SharedLookupTable::kEntryCount; ++i) {
        LookupTableEntry entry;
        if (!sharedTable_->ReadEntry(i, &entry) || !entry.used)
            continue;
        const std::string name = Narrow(entry.name);
        try {
            if (auto device = CreateFromShared(name, entry.recordSize))
                devices_.push_back(std::move(device));
        } catch (const EException& e) {
            if (e.code != ERR_HW_BUSY)
                throw;
            // Another process sits in the set-up of this card's shared object,
            // so its record cannot be had: the other cards are still found,
            // and a later start sees this one again. (A process that merely
            // holds the card's lock does not hide it: see ReadRecord.)
            std::fprintf(stderr, "TRVAPI32: %s is busy in another process; left out of discovery\n", name.c_str());
        }
    }
    PublishDevices();
    return true;
}

void SystemDeviceEnumerator::PublishDevices()
{
    for (auto& device : devices_) {
        if (callback_ && callback_(device.get()) && device->probed)
            PublishEntry(device->name, device->SharedRecordSize());
    }
}

void SystemDeviceEnumerator::PublishEntry(const std::string& name, int32_t recordSize)
{
    int index = sharedTable_->FindFreeEntry();
    if (index < 0)
        return;  // a full table leaves further cards to this process alone
    sharedTable_->WriteEntry(index, LookupTableEntry{true, recordSize, Widen(name)});
}

// --- Plx ---

SystemDeviceEnumerator_Plx::SystemDeviceEnumerator_Plx(Callback callback)
    : SystemDeviceEnumerator("Plx", std::move(callback))
{
    deviceCount_ = 0;
    Enumerate();
}

bool SystemDeviceEnumerator_Plx::FindDevice(int index, std::unique_ptr<SystemDevice>* out)
{
    out->reset();
    PlxDeviceKey key;
    key.FillAny();
    if (index > 0xFFFF || PlxPci_DeviceFind(&key, static_cast<uint16_t>(index)) != ApiSuccess)
        return false;
    if (key.vendorId() != 0x10B5)
        return true;
    std::string name = "PlxDevice" + std::to_string(deviceCount_);
    std::unique_ptr<SystemDevice> device;
    int rc = 0;
    try {
        switch (key.plxChip()) {
            case 0:
                device = std::make_unique<SystemDevice_PlxShadow>(name, key);
                break;
            case 0x8111:
                device = std::make_unique<SystemDevice_Plx8111>(name, key);
                break;
            case 0x8311:
            case 0x9056:
                device = std::make_unique<SystemDevice_Plx8311>(name, key);
                break;
            default:
                return true;
        }
        rc = device->Probe();
    } catch (const EException& e) {
        if (e.code != ERR_HW_BUSY)
            throw;
        rc = e.code;  // another process sits in the set-up of its shared object
    }
    if (rc < 0) {
        if (rc == ERR_HW_BUSY) {
            // Its shared object is in use under this name: keep the name taken.
            std::fprintf(stderr, "TRVAPI32: %s is busy in another process; left out of discovery\n", name.c_str());
            ++deviceCount_;
        }
        return true;  // otherwise the name is used again by the next function
    }
    *out = std::move(device);
    ++deviceCount_;
    return true;
}

std::unique_ptr<SystemDevice> SystemDeviceEnumerator_Plx::CreateFromShared(const std::string& name, int32_t recordSize)
{
    // Only records that carry a whole key can name a kind.
    if (recordSize < SystemDevice_PlxSeries::kRecordSize)
        return nullptr;
    uint16_t chip;
    {
        SystemDevice_PlxSeries probe(name, recordSize);
        chip = probe.Key().plxChip();
    }
    switch (chip) {
        case 0x8111:
            return std::make_unique<SystemDevice_Plx8111>(name, recordSize);
        case 0x8311:
        case 0x9056:
            return std::make_unique<SystemDevice_Plx8311>(name, recordSize);
        default:
            return nullptr;
    }
}

void SystemDeviceEnumerator_Plx::PairDevices()
{
    const int n = static_cast<int>(devices_.size());
    for (int k = n - 1; k >= 2; --k) {
        auto* s = dynamic_cast<SystemDevice_PlxShadow*>(devices_[k].get());
        auto* b = dynamic_cast<SystemDevice_Plx8111*>(devices_[k - 1].get());
        if (s == nullptr || s->Key().plxChip() != 0)
            continue;
        for (int i = 0; i <= k - 2; ++i) {
            auto* d = dynamic_cast<SystemDevice_Plx8311*>(devices_[i].get());
            auto* any = dynamic_cast<SystemDevice_PlxSeries*>(devices_[i].get());
            if (any && any->Key().bus() == s->Key().bus() && any->Key().slot() == s->Key().slot() &&
                any->Key().function() == s->Key().function()) {
                if (d) {
                    d->companion = b;
                    d->shadow = s;
                }
                break;
            }
        }
    }
}

// --- Jungo ---

SystemDeviceEnumerator_Jungo::SystemDeviceEnumerator_Jungo(Callback callback)
    : SystemDeviceEnumerator("Jungo", std::move(callback))
{
    deviceCount_ = 0;
    Enumerate();
}

}  // namespace trv::dev
