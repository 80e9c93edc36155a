// Event blocks are card data: any bytes, walked as one block or as two that
// share a time base, must end in whole records inside the bytes read, never
// a read past them or an endless walk.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/events/EventGrabThread.h"

namespace {

struct CheckingStore final : trv::EventStore {
    bool AppendEvent(const trv::LinkEventRecord& e) override
    {
        if (e.dataLength > trv::LinkEventRecord::kDataSize || e.code == 0x44)
            __builtin_trap();
        ++count;
        return true;
    }
    int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    // A copy of exactly the bytes read, so any read past them is seen.
    auto* block = new uint8_t[size ? size : 1];
    std::memcpy(block, data, size);
    const auto n = static_cast<int32_t>(size);
    CheckingStore whole;
    trv::EventTimeBase time;
    const int added = trv::WalkEventBlock(block, n, time, whole);
    if (added != whole.count || added > n / 4)
        __builtin_trap();
    CheckingStore parts;
    trv::EventTimeBase shared;
    const int32_t half = (n / 8) * 4;
    trv::WalkEventBlock(block, half, shared, parts);
    trv::WalkEventBlock(block + half, n - half, shared, parts);
    delete[] block;
    return 0;
}
