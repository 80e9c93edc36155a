#include "sim/core/CardProcessorData.h"

#include <cstddef>

namespace sim {
namespace {

struct PacketKind {
    uint8_t selector;
    int length;
};

constexpr PacketKind kPackets[] = {
    {130, 17},  // AVI InfoFrame
    {131, 29},  // SPD InfoFrame
    {132, 14},  // audio InfoFrame
    {133, 14},  // MPEG InfoFrame
    {134, 32},  // vendor-specific InfoFrame
    {241, 5},   // audio channel status
};

}  // namespace

int StaticProcessorData::packetLength(uint8_t selector)
{
    for (const PacketKind& k : kPackets)
        if (k.selector == selector)
            return k.length;
    return -1;
}

bool StaticProcessorData::packet(uint8_t selector, std::vector<uint8_t>& data)
{
    int length = packetLength(selector);
    if (length < 0)
        return false;
    data.assign(static_cast<size_t>(length), 0);
    auto it = packets.find(selector);
    if (it != packets.end())
        for (size_t i = 0; i < data.size() && i < it->second.size(); ++i)
            data[i] = it->second[i];
    return true;
}

}  // namespace sim
