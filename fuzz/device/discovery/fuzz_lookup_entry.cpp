// Feeds arbitrary bytes to the device-table entry reader: it must never read
// past the entry, and whatever it accepts must survive a write and read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/discovery/SharedLookupTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t raw[LookupTableEntry::kSize] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    LookupTableEntry e;
    if (!LookupTableEntry::Decode(raw, &e) || !e.used)
        return 0;
    uint8_t again[LookupTableEntry::kSize];
    e.Encode(again);
    LookupTableEntry back;
    if (!LookupTableEntry::Decode(again, &back) || back.name != e.name || back.recordSize != e.recordSize)
        std::abort();
    return 0;
}
