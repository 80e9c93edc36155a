#include "device/pci/SystemDeviceEnumerator.h"

#include <algorithm>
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
    // This process keeps the table's init lock while it reads, so no process
    // joins or tears down meanwhile; but the last other holder of a card's
    // object may end (killed, or done with a teardown that gave up waiting
    // for us), and the object goes with it. A card whose object is gone or
    // holds no card cannot be rebuilt from the table: the table is then
    // taken over, once every other process has let go of it, and the cards
    // are probed afresh. Never a short list.
    std::string lost;
    for (int i = 0; i < SharedLookupTable::kEntryCount && lost.empty(); ++i) {
        LookupTableEntry entry;
        if (!sharedTable_->ReadEntry(i, &entry) || !entry.used)
            continue;
        const std::string name = Narrow(entry.name);
        if (auto device = CreateFromShared(name, entry.recordSize))
            devices_.push_back(std::move(device));
        else
            lost = name;
    }
    if (lost.empty()) {
        PublishDevices();
        return true;
    }
    devices_.clear();
    if (!sharedTable_->TakeOver())
        ThrowRefused(sharedTable_->Name() + " lists " + lost +
                         ", whose shared object is gone, and another process still uses the table; gave up after " +
                         std::to_string(SharedMutex::WaitLimitMs()) + " ms",
                     ERR_HW_BUSY);
    std::fprintf(stderr,
                 "TRVAPI32: %s listed %s, whose shared object was gone with the processes that held it; "
                 "the cards are found afresh\n",
                 sharedTable_->Name().c_str(), lost.c_str());
    return false;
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
    // A shared object that another process keeps in its set-up or teardown
    // past the wait limit raises -25 (named on stderr): discovery fails
    // rather than list the cards without this one.
    std::unique_ptr<SystemDevice> device;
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
    const int rc = device->Probe();
    if (rc == ERR_HW_BUSY)
        ThrowRefused(name + " is held by another process past the wait limit; discovery stops", ERR_HW_BUSY);
    if (rc < 0)
        return true;  // the name is used again by the next function
    *out = std::move(device);
    ++deviceCount_;
    return true;
}

std::unique_ptr<SystemDevice> SystemDeviceEnumerator_Plx::CreateFromShared(const std::string& name, int32_t recordSize)
{
    // Only records that carry a whole key can name a kind.
    if (recordSize < SystemDevice_PlxSeries::kRecordSize)
        return nullptr;
    // One opening of the object serves both the look at its kind and the
    // device: closing a first one could remove the object when this process
    // is its only holder.
    auto shared = std::make_unique<SharedObject>(name, recordSize);
    if (shared->Creator())
        return nullptr;  // made afresh here: nothing is published in it
    PlxDeviceKey key;
    const std::vector<uint8_t> published = shared->ReadRecord();
    std::copy(published.begin() + SystemDevice::kBaseRecordSize,
              published.begin() + SystemDevice_PlxSeries::kRecordSize, key.bytes.begin());
    switch (key.plxChip()) {
        case 0x8111:
            return std::make_unique<SystemDevice_Plx8111>(name, std::move(shared));
        case 0x8311:
        case 0x9056:
            return std::make_unique<SystemDevice_Plx8311>(name, std::move(shared));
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
