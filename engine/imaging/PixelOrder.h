#pragma once
#include <cstddef>
#include <cstdint>

namespace trv {

// Pixel reorderings of the writers and readers, each built for several
// instruction sets and picked for the running CPU. Input and output ranges
// must not overlap.

// Three byte components per pixel with the first and third exchanged:
// R, G, B <-> B, G, R (BMP rows), and Cr, Y, Cb -> Cb, Y, Cr (IYU2).
void CopySwapOuter(const uint8_t* in, uint8_t* out, std::size_t pixels) noexcept;

// Pixel pairs (Cr0, Y0, Cb0), (Cr1, Y1, Cb1) to UYVY: Cb0, Y0, Cr0, Y1.
void PackUyvy(const uint8_t* in, uint8_t* out, std::size_t pairs) noexcept;

// 16-bit words with their two bytes exchanged (little- <-> big-endian).
void CopySwapBytes16(const uint8_t* in, uint8_t* out, std::size_t words) noexcept;

}  // namespace trv
