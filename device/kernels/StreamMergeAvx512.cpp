// AVX-512 stream interleave (with the byte permutes of VBMI). Each 64-byte
// output vector takes its bytes from a window of at most 64 bytes in every
// stream: one load per stream, then one two-source byte permute per pair of
// streams, and for four streams a masked blend of the two pairs. The pattern
// of windows and permutes repeats every group (a whole number of vectors and
// of unit rounds), worked out at compile time; the unit copy finishes the rest.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <utility>

#include "device/kernels/StreamMergeGroups.h"

#define TRV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace trv::dev {

namespace kernels {
namespace {

constexpr int kVector = 64;

template <int Unit, int Streams>
struct Plan {
    static constexpr int kRound = Unit * Streams;
    static constexpr int kGroupBytes = kRound / Gcd(kRound, kVector) * kVector;
    static constexpr int kStreamBytes = kGroupBytes / Streams;
    static constexpr int kUnitsPerGroup = kStreamBytes / Unit;
    static constexpr int kVectors = kGroupBytes / kVector;

    // Per vector and pair of streams (0-1, 2-3): the permute indices, 0-63
    // the pair's first stream, 64-127 its second.
    alignas(kVector) uint8_t index[kVectors][2][kVector] = {};
    int offset[kVectors][Streams] = {};  // load offsets within the group's bytes of each stream
    uint64_t upperPair[kVectors] = {};   // bytes taken from streams 2-3
    int loadEnd = 0;                     // furthest byte a group's loads reach
};

template <int Unit, int Streams>
constexpr Plan<Unit, Streams> MakePlan()
{
    using P = Plan<Unit, Streams>;
    P plan{};
    for (int v = 0; v < P::kVectors; ++v) {
        int lo[Streams] = {};
        for (int s = 0; s < Streams; ++s)
            lo[s] = P::kStreamBytes;
        for (int i = 0; i < kVector; ++i) {
            const int pos = v * kVector + i;
            const int k = pos / Unit;
            const int s = k % Streams;
            const int src = k / Streams * Unit + pos % Unit;
            lo[s] = src < lo[s] ? src : lo[s];
        }
        for (int s = 0; s < Streams; ++s) {
            plan.offset[v][s] = lo[s];
            plan.loadEnd = lo[s] + kVector > plan.loadEnd ? lo[s] + kVector : plan.loadEnd;
        }
        for (int i = 0; i < kVector; ++i) {
            const int pos = v * kVector + i;
            const int k = pos / Unit;
            const int s = k % Streams;
            const int rel = k / Streams * Unit + pos % Unit - lo[s];
            if (rel < 0 || rel >= kVector)
                throw "stream bytes of one vector do not fit one load";
            plan.index[v][s / 2][i] = static_cast<uint8_t>(rel + (s % 2) * kVector);
            if (s >= 2)
                plan.upperPair[v] |= uint64_t(1) << i;
        }
    }
    return plan;
}

template <int Unit, int Streams>
inline constexpr Plan<Unit, Streams> kPlan = MakePlan<Unit, Streams>();

template <int Unit, int Streams, int V>
TRV_AVX512 inline void Vector(const uint8_t* const* src, uint8_t* dest)
{
    constexpr const Plan<Unit, Streams>& plan = kPlan<Unit, Streams>;
    __m512i out =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(src[0] + plan.offset[V][0]), _mm512_load_si512(plan.index[V][0]),
                                 _mm512_loadu_si512(src[1] + plan.offset[V][1]));
    if constexpr (Streams == 4) {
        const __m512i upper = _mm512_permutex2var_epi8(_mm512_loadu_si512(src[2] + plan.offset[V][2]),
                                                       _mm512_load_si512(plan.index[V][1]),
                                                       _mm512_loadu_si512(src[3] + plan.offset[V][3]));
        out = _mm512_mask_blend_epi8(plan.upperPair[V], out, upper);
    }
    _mm512_storeu_si512(dest + V * kVector, out);
}

template <int Unit, int Streams, size_t... V>
TRV_AVX512 inline void Vectors(const uint8_t* const* src, uint8_t* dest, std::index_sequence<V...>)
{
    (Vector<Unit, Streams, static_cast<int>(V)>(src, dest), ...);
}

template <int Unit, int Streams>
struct MergeUnits {
    using P = Plan<Unit, Streams>;
    TRV_AVX512 static void Group(const uint8_t* const* src, uint8_t* dest)
    {
        Vectors<Unit, Streams>(src, dest, std::make_index_sequence<P::kVectors>{});
    }
    TRV_AVX512 static void Merge(const uint8_t* const* streams, uint8_t* dest, size_t units)
    {
        // Whole groups whose loads stay inside every stream.
        constexpr size_t loadEnd = kPlan<Unit, Streams>.loadEnd;
        const size_t streamBytes = units * Unit;
        const size_t groups = streamBytes < loadEnd ? 0 : (streamBytes - loadEnd) / P::kStreamBytes + 1;
        MergeGroups<MergeUnits, P, Unit, Streams>(streams, dest, units, groups);
    }
};

}  // namespace

void MergeStreamsAvx512(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units)
{
    DispatchStreamMerge<MergeUnits>(streams, streamCount, unitBytes, dest, units);
}

}  // namespace kernels

}  // namespace trv::dev
