#pragma once
#include <cstddef>
#include <cstdint>

namespace trv {

// The IEEE 802.3 CRC-32 (reflected polynomial 0xEDB88320, initial value and
// final complement 0xFFFFFFFF), the CRC the card's compare unit computes per
// colour component. Fed in pieces: start with Crc32Init, end with Crc32Final.
constexpr uint32_t Crc32Init() noexcept
{
    return 0xFFFFFFFFu;
}
constexpr uint32_t Crc32Final(uint32_t state) noexcept
{
    return ~state;
}
uint32_t Crc32Update(uint32_t state, const uint8_t* data, std::size_t count) noexcept;
// One 16-bit value as its two little-endian bytes.
uint32_t Crc32Update16(uint32_t state, uint16_t value) noexcept;

}  // namespace trv
