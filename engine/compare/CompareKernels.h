#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace trv {

// What one pass over a frame found, per component (R, G, B).
struct SampleDifferences {
    std::array<uint16_t, 3> bits{};     // OR of the masked differences
    std::array<uint64_t, 3> samples{};  // samples with a masked difference
};

// Compares n pixels of three samples each with the reference under the
// per-component masks: a sample differs where (frame XOR reference) AND mask
// is not 0. Its error-image sample becomes all ones, else 0, and is ORed into
// the accumulation. Eight pixels per pass on 64-bit words, no branch per
// pixel; error may be frame itself (the frame then shows its error image).
// 8-bit samples take the high byte of each 16-bit mask.
SampleDifferences CompareSamples8(std::size_t n, const uint8_t* frame, uint8_t* accumulation, const uint8_t* reference,
                                  uint8_t* error, const std::array<uint16_t, 3>& masks) noexcept;
// The same over 16-bit little-endian samples (6 bytes per pixel).
SampleDifferences CompareSamples16(std::size_t n, const uint8_t* frame, uint8_t* accumulation, const uint8_t* reference,
                                   uint8_t* error, const std::array<uint16_t, 3>& masks) noexcept;

// The high byte of each 16-bit sample of n pixels; dst may be src (in place).
void SamplesTo8(std::size_t n, const uint8_t* src16, uint8_t* dst8) noexcept;

// Marks the surroundings of every sample whose top bit is set: 0x7F is ORed
// into the same component of the pixels 2, 3 and 4 places to the left and to
// the right and 2, 3 and 4 lines above and below, inside the image.
void ApplyHalo(uint8_t* image, int32_t width, int32_t height) noexcept;

}  // namespace trv
