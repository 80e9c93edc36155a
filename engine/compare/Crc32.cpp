#include "engine/compare/Crc32.h"

#include <array>

namespace trv {
namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Update(uint32_t state, const uint8_t* data, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        state = kTable[(state ^ data[i]) & 0xFF] ^ (state >> 8);
    return state;
}

uint32_t Crc32Update16(uint32_t state, uint16_t value) noexcept
{
    state = kTable[(state ^ value) & 0xFF] ^ (state >> 8);
    return kTable[(state ^ (value >> 8)) & 0xFF] ^ (state >> 8);
}

}  // namespace trv
