#include "engine/records/LinkEventRecord.h"

#include <cstring>

#include "engine/records/ByteOrder.h"

namespace trv {

void LinkEventRecord::Write(uint8_t* out) const noexcept
{
    out[0] = dataLength;
    out[1] = code;
    StoreLE64(out + 2, timestamp);
    std::memcpy(out + 10, data.data(), kDataSize);
}

LinkEventRecord LinkEventRecord::Read(const uint8_t* in) noexcept
{
    LinkEventRecord e;
    e.dataLength = in[0];
    e.code = in[1];
    e.timestamp = LoadLE64(in + 2);
    std::memcpy(e.data.data(), in + 10, kDataSize);
    return e;
}

}  // namespace trv
