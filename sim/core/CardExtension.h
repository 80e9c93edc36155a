#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace sim {

class SimCard;
class Bench;

// Further parts of the model (frame store, DMA, video sources, audio, link
// events, JTAG chain) attach themselves to every card the bench builds: they
// map their blocks over the card's register space (RegisterSpace::map shadows
// the default block), install a DMA engine, processor data or JTAG pin
// handler. Each extension sees the card's whole configuration entry.
using CardExtension = std::function<void(Bench& bench, SimCard& card, const nlohmann::json& cardConfig)>;

void AddCardExtension(const std::string& name, CardExtension extension);
void RemoveCardExtension(const std::string& name);
// Runs every extension in name order.
void ApplyCardExtensions(Bench& bench, SimCard& card, const nlohmann::json& cardConfig);

// Registers an extension from a static object in an extension library:
//   static sim::CardExtensionRegistrar reg("jtag", [](auto& bench, auto& card, auto& cfg) { ... });
struct CardExtensionRegistrar {
    CardExtensionRegistrar(const std::string& name, CardExtension extension)
    {
        AddCardExtension(name, std::move(extension));
    }
};

}  // namespace sim
