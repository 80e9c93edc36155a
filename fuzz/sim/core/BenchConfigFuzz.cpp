// Bench configurations come from a file the user names: any text must end in
// a bench or in a ConfigError, never in a crash or another exception.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/core/CardConfig.h"
#include "sim/source/SourceConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        sim::BenchConfig spec = sim::ParseBenchConfig(text);
        for (const sim::CardConfig& c : spec.cards)
            if (c.serial.size() > 19 || c.vpd.size() > 128 || (c.pixelsPerClock != 1 && c.pixelsPerClock != 2) ||
                !c.part<sim::CardInputs>(sim::kCardSourcesPart))
                std::abort();
    } catch (const sim::ConfigError&) {
    }
    return 0;
}
