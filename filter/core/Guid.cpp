#include "filter/core/Guid.h"

#include <cstdio>

namespace trv::filter {

void WriteGuid(const Guid& guid, uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(guid.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        out[4 + i] = static_cast<uint8_t>(guid.data2 >> (8 * i));
        out[6 + i] = static_cast<uint8_t>(guid.data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        out[8 + i] = guid.data4[i];
}

std::string GuidToString(const Guid& guid)
{
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

}  // namespace trv::filter
