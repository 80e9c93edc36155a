#include "sim/video/FrameCrc.h"

#include <string>

namespace sim {
namespace {

// CRC-16/CCITT over the bytes, as the card's per-component CRC units are 16 bits wide.
uint32_t Crc16(const std::string& bytes, uint16_t crc)
{
    for (unsigned char c : bytes) {
        crc = static_cast<uint16_t>(crc ^ c << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace

std::array<uint32_t, 3> FrameCrcOf(const LinkSource& s, int cardIndex)
{
    const std::string key = s.mode.name + "/" + std::to_string(s.colorFormat) + "/" + std::to_string(s.depth) + "/" +
                            std::to_string(cardIndex);
    return {Crc16(key + "R", 0xFFFF), Crc16(key + "G", 0xFFFF), Crc16(key + "B", 0xFFFF)};
}

}  // namespace sim
