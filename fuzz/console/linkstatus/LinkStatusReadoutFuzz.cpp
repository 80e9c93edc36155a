// The link status read-out with whatever the card answers: every group
// update and property read takes its result and bytes from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/linkstatus/LinkStatusReadout.h"

namespace {

FuzzedDataProvider* g_input = nullptr;

int Update(void*, int)
{
    return g_input->ConsumeBool() ? 0 : -g_input->ConsumeIntegralInRange(1, 58);
}

int Get(void*, int, int size, void* buffer)
{
    if (!g_input->ConsumeBool())
        return -21;
    const std::vector<uint8_t> bytes = g_input->ConsumeBytes<uint8_t>(static_cast<size_t>(size));
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    g_input = &input;
    int video = 0, audio = 0;
    trv::console::ReadLinkStatus(&video, input.ConsumeBool() ? &audio : nullptr, {Update, Get});
    g_input = nullptr;
    return 0;
}
