#include "engine/imaging/PixelOrder.h"

// Plain loops the compiler vectorises; byte shuffles need SSSE3 or AVX2 to
// run at the speed of a copy, so each loop is also built for those.
#define TRV_PIXEL_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))

namespace trv {

TRV_PIXEL_CLONES void CopySwapOuter(const uint8_t* __restrict in, uint8_t* __restrict out, std::size_t pixels) noexcept
{
    for (std::size_t i = 0; i < pixels; ++i) {
        out[3 * i] = in[3 * i + 2];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = in[3 * i];
    }
}

TRV_PIXEL_CLONES void PackUyvy(const uint8_t* __restrict in, uint8_t* __restrict out, std::size_t pairs) noexcept
{
    for (std::size_t i = 0; i < pairs; ++i) {
        out[4 * i] = in[6 * i + 2];
        out[4 * i + 1] = in[6 * i + 1];
        out[4 * i + 2] = in[6 * i];
        out[4 * i + 3] = in[6 * i + 4];
    }
}

TRV_PIXEL_CLONES void CopySwapBytes16(const uint8_t* __restrict in, uint8_t* __restrict out, std::size_t words) noexcept
{
    for (std::size_t i = 0; i < words; ++i) {
        out[2 * i] = in[2 * i + 1];
        out[2 * i + 1] = in[2 * i];
    }
}

}  // namespace trv
