#include "engine/compare/CompareKernels.h"

#include <bit>
#include <cstring>

namespace trv {
namespace {

static_assert(std::endian::native == std::endian::little, "samples are loaded as little-endian words");

inline uint64_t Load(const uint8_t* p) noexcept
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store(uint8_t* p, uint64_t v) noexcept
{
    std::memcpy(p, &v, 8);
}

// Each lane of `lane` bits: its top bit set when the lane is not 0.
template <int lane>
inline uint64_t NonZeroTops(uint64_t d) noexcept
{
    constexpr uint64_t low = lane == 8 ? 0x7F7F7F7F7F7F7F7Full : 0x7FFF7FFF7FFF7FFFull;
    constexpr uint64_t top = ~low;
    return (((d & low) + low) | d) & top;
}

// Samples of one component laid over the 64-bit words of a pass: sample i of
// the pass belongs to component i mod 3.
template <int lane>
std::array<uint64_t, 3> MaskWords(const std::array<uint16_t, 3>& masks) noexcept
{
    constexpr int perWord = 64 / lane;
    std::array<uint64_t, 3> words{};
    for (int i = 0; i < 3 * perWord; ++i) {
        const uint64_t m =
            lane == 8 ? (masks[static_cast<std::size_t>(i % 3)] >> 8) : masks[static_cast<std::size_t>(i % 3)];
        words[static_cast<std::size_t>(i / perWord)] |= m << (lane * (i % perWord));
    }
    return words;
}

// Spreads per-lane sums or ORs of the three words back to the components.
template <int lane>
void AddLanes(const std::array<uint64_t, 3>& counts, SampleDifferences& out) noexcept
{
    constexpr int perWord = 64 / lane;
    constexpr uint64_t field = (uint64_t{1} << lane) - 1;
    for (int i = 0; i < 3 * perWord; ++i)
        out.samples[static_cast<std::size_t>(i % 3)] +=
            (counts[static_cast<std::size_t>(i / perWord)] >> (lane * (i % perWord))) & field;
}

template <int lane>
void OrLanes(const std::array<uint64_t, 3>& ors, SampleDifferences& out) noexcept
{
    constexpr int perWord = 64 / lane;
    constexpr uint64_t field = (uint64_t{1} << lane) - 1;
    for (int i = 0; i < 3 * perWord; ++i)
        out.bits[static_cast<std::size_t>(i % 3)] |=
            static_cast<uint16_t>((ors[static_cast<std::size_t>(i / perWord)] >> (lane * (i % perWord))) & field);
}

// The wide passes over whole groups of pixels; lane is the sample width in
// bits. A pass covers 3 words of 64 / lane samples each, so every pass starts
// on component R. Counts run per lane and are folded into the totals before
// a lane could overflow.
template <int lane>
void WidePasses(std::size_t passes, const uint8_t* frame, uint8_t* accumulation, const uint8_t* reference,
                uint8_t* error, const std::array<uint16_t, 3>& masks, SampleDifferences& out) noexcept
{
    constexpr uint64_t full = lane == 8 ? 0xFFull : 0xFFFFull;
    constexpr std::size_t foldEvery = lane == 8 ? 255 : 65535;
    const std::array<uint64_t, 3> m = MaskWords<lane>(masks);
    std::array<uint64_t, 3> ors{}, counts{};
    std::size_t sinceFold = 0;
    for (std::size_t p = 0; p < passes; ++p) {
        for (std::size_t w = 0; w < 3; ++w) {
            const std::size_t at = 24 * p + 8 * w;
            const uint64_t d = (Load(frame + at) ^ Load(reference + at)) & m[w];
            const uint64_t differing = NonZeroTops<lane>(d) >> (lane - 1);
            const uint64_t e = differing * full;
            ors[w] |= d;
            counts[w] += differing;
            Store(error + at, e);
            Store(accumulation + at, Load(accumulation + at) | e);
        }
        if (++sinceFold == foldEvery) {
            AddLanes<lane>(counts, out);
            counts = {};
            sinceFold = 0;
        }
    }
    AddLanes<lane>(counts, out);
    OrLanes<lane>(ors, out);
}

}  // namespace

SampleDifferences CompareSamples8(std::size_t n, const uint8_t* frame, uint8_t* accumulation, const uint8_t* reference,
                                  uint8_t* error, const std::array<uint16_t, 3>& masks) noexcept
{
    SampleDifferences out;
    // 8 pixels (24 bytes) per pass.
    const std::size_t passes = n / 8;
    WidePasses<8>(passes, frame, accumulation, reference, error, masks, out);
    for (std::size_t i = passes * 24; i < n * 3; ++i) {
        const std::size_t c = i % 3;
        const uint8_t d = static_cast<uint8_t>((frame[i] ^ reference[i]) & (masks[c] >> 8));
        const uint8_t e = d ? 0xFF : 0;
        out.bits[c] |= d;
        out.samples[c] += d ? 1 : 0;
        error[i] = e;
        accumulation[i] |= e;
    }
    return out;
}

SampleDifferences CompareSamples16(std::size_t n, const uint8_t* frame, uint8_t* accumulation, const uint8_t* reference,
                                   uint8_t* error, const std::array<uint16_t, 3>& masks) noexcept
{
    SampleDifferences out;
    // 4 pixels (24 bytes) per pass.
    const std::size_t passes = n / 4;
    WidePasses<16>(passes, frame, accumulation, reference, error, masks, out);
    for (std::size_t i = passes * 12; i < n * 3; ++i) {
        const std::size_t c = i % 3;
        const uint16_t f = static_cast<uint16_t>(frame[2 * i] | frame[2 * i + 1] << 8);
        const uint16_t r = static_cast<uint16_t>(reference[2 * i] | reference[2 * i + 1] << 8);
        const uint16_t d = static_cast<uint16_t>((f ^ r) & masks[c]);
        const uint8_t e = d ? 0xFF : 0;
        out.bits[c] |= d;
        out.samples[c] += d ? 1 : 0;
        error[2 * i] = error[2 * i + 1] = e;
        accumulation[2 * i] |= e;
        accumulation[2 * i + 1] |= e;
    }
    return out;
}

void SamplesTo8(std::size_t n, const uint8_t* src16, uint8_t* dst8) noexcept
{
    for (std::size_t i = 0; i < n * 3; ++i)
        dst8[i] = src16[2 * i + 1];
}

void ApplyHalo(uint8_t* image, int32_t width, int32_t height) noexcept
{
    if (width <= 0 || height <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    constexpr uint64_t tops = 0x8080808080808080ull;
    for (std::size_t at = 0; at < bytes;) {
        // Error images are mostly 0: skip a word without a set top bit at once.
        if (at + 8 <= bytes && (Load(image + at) & tops) == 0) {
            at += 8;
            continue;
        }
        if (image[at] & 0x80) {
            const int64_t y = static_cast<int64_t>(at / stride);
            const int64_t x = static_cast<int64_t>((at % stride) / 3);
            for (int k = 2; k <= 4; ++k) {
                if (x - k >= 0)
                    image[at - 3 * static_cast<std::size_t>(k)] |= 0x7F;
                if (x + k < width)
                    image[at + 3 * static_cast<std::size_t>(k)] |= 0x7F;
                if (y - k >= 0)
                    image[at - stride * static_cast<std::size_t>(k)] |= 0x7F;
                if (y + k < height)
                    image[at + stride * static_cast<std::size_t>(k)] |= 0x7F;
            }
        }
        ++at;
    }
}

}  // namespace trv
