#include "engine/imaging/PixelOrder.h"

// Plain loops the compiler vectorises; byte shuffles need SSSE3 or AVX2 to
// run at the speed of a copy, so each loop is also built for those and the
// first call picks the build the processor runs. The pick is a function
// pointer, not an ifunc: an ifunc's resolver runs before a sanitizer's
// run-time has started, and an instrumented one crashes the program there.

namespace trv {
namespace {

using Loop = void (*)(const uint8_t*, uint8_t*, std::size_t) noexcept;

[[gnu::always_inline]] inline void SwapOuter(const uint8_t* __restrict in, uint8_t* __restrict out,
                                             std::size_t pixels) noexcept
{
    for (std::size_t i = 0; i < pixels; ++i) {
        out[3 * i] = in[3 * i + 2];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = in[3 * i];
    }
}

[[gnu::always_inline]] inline void Uyvy(const uint8_t* __restrict in, uint8_t* __restrict out,
                                        std::size_t pairs) noexcept
{
    for (std::size_t i = 0; i < pairs; ++i) {
        out[4 * i] = in[6 * i + 2];
        out[4 * i + 1] = in[6 * i + 1];
        out[4 * i + 2] = in[6 * i];
        out[4 * i + 3] = in[6 * i + 4];
    }
}

[[gnu::always_inline]] inline void SwapBytes16(const uint8_t* __restrict in, uint8_t* __restrict out,
                                               std::size_t words) noexcept
{
    for (std::size_t i = 0; i < words; ++i) {
        out[2 * i] = in[2 * i + 1];
        out[2 * i + 1] = in[2 * i];
    }
}

template <Loop kLoop>
[[gnu::target("avx2")]] void ForAvx2(const uint8_t* in, uint8_t* out, std::size_t count) noexcept
{
    kLoop(in, out, count);
}

template <Loop kLoop>
[[gnu::target("ssse3")]] void ForSsse3(const uint8_t* in, uint8_t* out, std::size_t count) noexcept
{
    kLoop(in, out, count);
}

template <Loop kLoop>
void ForBaseline(const uint8_t* in, uint8_t* out, std::size_t count) noexcept
{
    kLoop(in, out, count);
}

// The build of the loop for the best instruction set this processor has.
template <Loop kLoop>
Loop Pick() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return ForAvx2<kLoop>;
    if (__builtin_cpu_supports("ssse3"))
        return ForSsse3<kLoop>;
    return ForBaseline<kLoop>;
}

}  // namespace

void CopySwapOuter(const uint8_t* in, uint8_t* out, std::size_t pixels) noexcept
{
    static const Loop loop = Pick<SwapOuter>();
    loop(in, out, pixels);
}

void PackUyvy(const uint8_t* in, uint8_t* out, std::size_t pairs) noexcept
{
    static const Loop loop = Pick<Uyvy>();
    loop(in, out, pairs);
}

void CopySwapBytes16(const uint8_t* in, uint8_t* out, std::size_t words) noexcept
{
    static const Loop loop = Pick<SwapBytes16>();
    loop(in, out, words);
}

}  // namespace trv
