#pragma once
// The cards of one model bench claimed through the bridge layer as the
// library's hardware objects, for benchmarks that drive the register blocks
// themselves. The run's state folder and namespace are its own
// (ModelBenchRun); the cards are released before the bench goes.
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ModelBenchRun.h"
#include "device/hardware/Hardware_TRV04.h"
#include "device/pci/SystemDeviceEnumerator.h"
#include "device/pci/SystemDevice_PlxSeries.h"

namespace benchsupport {

class ClaimedCards {
public:
    ClaimedCards(const std::string& json, const std::string& name) : run_(json, name)
    {
        if (!run_.Ready())
            return;
        // The enumerator owns the devices: it stays as long as they are used.
        enumerator_ = std::make_unique<trv::dev::SystemDeviceEnumerator_Plx>(IsCard);
        for (auto& d : enumerator_->Devices()) {
            if (!IsCard(d.get()) || d->Claim() < 0)
                continue;
            devices_.push_back(d.get());
            if (d->record.deviceType == 3)
                hw_.push_back(std::make_unique<trv::dev::Hardware_TRV04_KSTO>(d.get()));
            else
                hw_.push_back(std::make_unique<trv::dev::Hardware_TRV04_LVDS>(d.get()));
        }
    }
    ~ClaimedCards()
    {
        hw_.clear();
        for (trv::dev::SystemDevice* d : devices_)
            d->Release();
    }
    ClaimedCards(const ClaimedCards&) = delete;
    ClaimedCards& operator=(const ClaimedCards&) = delete;

    // The bench's cards, in the order the enumerator lists them.
    std::vector<std::unique_ptr<trv::dev::Hardware_TRV>>& Hardware() { return hw_; }
    sim::Bench& Cards() { return run_.Cards(); }

private:
    static bool IsCard(trv::dev::SystemDevice* d) { return d->record.deviceType >= 2 && d->record.deviceType <= 4; }

    ModelBenchRun run_;
    std::unique_ptr<trv::dev::SystemDeviceEnumerator_Plx> enumerator_;
    std::vector<trv::dev::SystemDevice*> devices_;
    std::vector<std::unique_ptr<trv::dev::Hardware_TRV>> hw_;
};

}  // namespace benchsupport
