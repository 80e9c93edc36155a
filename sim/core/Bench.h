#pragma once
#include <memory>
#include <string>
#include <vector>

#include "device/plx/PlxBackend.h"
#include "sim/core/CardConfig.h"
#include "sim/core/SimCard.h"
#include "sim/core/SimClock.h"

namespace sim {

struct BenchOptions {
    std::shared_ptr<SimClock> clock;  // null: the configuration's clock mode
    std::string stateDir;             // empty: StateDirectory()
};

// The cards of a bench and the PCI-bridge back end in front of them. PCI
// functions are listed as the kit lists them: every card function first,
// then per card its 8111 bridge followed by the card function's shadow (chip
// type 0; absent without the service driver).
class Bench final : public PlxBackend {
public:
    static std::shared_ptr<Bench> create(BenchConfig config, BenchOptions options = {});
    static std::shared_ptr<Bench> fromJson(const std::string& json, BenchOptions options = {});
    // TRV_SIM_CONFIG or the default bench; throws ConfigError for a bad file.
    static std::shared_ptr<Bench> fromEnvironment(BenchOptions options = {});

    const BenchConfig& spec() const { return spec_; }
    size_t cardCount() const { return cards_.size(); }
    SimCard& card(size_t index) { return *cards_.at(index); }
    std::shared_ptr<SimCard> cardPtr(size_t index) { return cards_.at(index); }
    // The card with this serial, or null.
    SimCard* cardBySerial(const std::string& serial);
    // The cards configured with this array name, in bench order.
    std::vector<SimCard*> arrayCards(const std::string& array);
    SimClock& clock() { return *clock_; }
    std::shared_ptr<SimClock> clockPtr() const { return clock_; }
    const std::string& stateDir() const { return stateDir_; }

    PlxStatus Find(PlxDeviceKey& key, uint16_t index) override;
    PlxStatus Open(const PlxDeviceKey& key, std::unique_ptr<PlxOpenDevice>& out) override;

    enum class FunctionKind { CardFunction, Bridge, Shadow };
    struct Function {
        PlxDeviceKey key;
        FunctionKind kind;
        std::shared_ptr<SimCard> card;
    };
    const std::vector<Function>& functions() const { return functions_; }

private:
    Bench() = default;

    BenchConfig spec_;
    std::shared_ptr<SimClock> clock_;
    std::string stateDir_;
    std::vector<std::shared_ptr<SimCard>> cards_;
    std::vector<Function> functions_;
};

// Makes the bench of the environment the PCI-bridge back end on first use
// (PlxPci_DeviceFind without an installed back end). A bad configuration is
// reported on standard error and leaves no back end, as a missing driver.
void UseBenchFromEnvironment();

}  // namespace sim
