// AVX2 stream interleave. For each unit size and stream count a plan, worked
// out at compile time, says for each 16-byte lane of the output where to load
// from every stream and how to shuffle the loaded bytes into place; a group of
// output vectors repeats that plan until fewer units remain than one group
// holds, and the unit copy finishes the rest.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <utility>

#include "device/kernels/StreamMergeGroups.h"

#define TRV_AVX2 __attribute__((target("avx2")))

namespace trv::dev {

namespace kernels {
namespace {

constexpr int kVector = 32;
constexpr int kLane = 16;

// Output bytes of one group: a whole number of vectors and of unit rounds, and
// at least one full lane load's worth of every stream, so that no load of a
// group reaches outside that group's own stream bytes.
constexpr int GroupBytes(int unit, int streams)
{
    const int round = unit * streams;
    int group = round / Gcd(round, kVector) * kVector;
    while (group / streams < 2 * kLane)
        group *= 2;
    return group;
}

struct LanePart {
    bool used = false;            // some byte of this lane comes from the stream
    bool inPlace = false;         // those bytes sit where the load puts them: a mask does
    bool full = false;            // every byte of the lane comes from the stream
    int offset = 0;               // load offset within the group's bytes of the stream
    uint8_t control[kLane] = {};  // shuffle control, 0x80 for other streams' bytes
};

template <int Unit, int Streams>
struct Plan {
    static constexpr int kGroupBytes = GroupBytes(Unit, Streams);
    static constexpr int kStreamBytes = kGroupBytes / Streams;
    static constexpr int kUnitsPerGroup = kStreamBytes / Unit;
    static constexpr int kVectors = kGroupBytes / kVector;
    static constexpr int kLanes = kGroupBytes / kLane;

    LanePart parts[kLanes][Streams];
};

template <int Unit, int Streams>
constexpr Plan<Unit, Streams> MakePlan()
{
    using P = Plan<Unit, Streams>;
    P plan{};
    for (int lane = 0; lane < P::kLanes; ++lane) {
        for (int s = 0; s < Streams; ++s) {
            int src[kLane] = {};
            bool mine[kLane] = {};
            int lo = P::kStreamBytes;
            int hi = -1;
            int count = 0;
            for (int i = 0; i < kLane; ++i) {
                const int pos = lane * kLane + i;
                const int unitIndex = pos / Unit;
                mine[i] = unitIndex % Streams == s;
                src[i] = unitIndex / Streams * Unit + pos % Unit;
                if (mine[i]) {
                    lo = src[i] < lo ? src[i] : lo;
                    hi = src[i] > hi ? src[i] : hi;
                    ++count;
                }
            }
            LanePart& part = plan.parts[lane][s];
            for (int i = 0; i < kLane; ++i)
                part.control[i] = 0x80;
            if (count == 0)
                continue;
            part.used = true;
            part.full = count == kLane;

            int shift = 0;
            bool constantShift = true;
            bool first = true;
            for (int i = 0; i < kLane; ++i) {
                if (!mine[i])
                    continue;
                if (first)
                    shift = src[i] - i;
                constantShift = constantShift && src[i] - i == shift;
                first = false;
            }
            if (constantShift && shift >= 0 && shift + kLane <= P::kStreamBytes) {
                part.offset = shift;
                part.inPlace = true;
            } else {
                part.offset = lo + kLane > P::kStreamBytes ? P::kStreamBytes - kLane : lo;
            }
            if (part.offset < 0 || hi - part.offset >= kLane)
                throw "stream bytes of one lane do not fit one load";
            for (int i = 0; i < kLane; ++i)
                if (mine[i])
                    part.control[i] = static_cast<uint8_t>(src[i] - part.offset);
        }
    }
    return plan;
}

template <int Unit, int Streams>
inline constexpr Plan<Unit, Streams> kPlan = MakePlan<Unit, Streams>();

// The 32 shuffle control bytes (Mask = false) or keep-masks (Mask = true) of
// vector V for stream S.
template <int Unit, int Streams, int V, int S, bool Mask>
constexpr std::array<uint8_t, kVector> MakeControl()
{
    std::array<uint8_t, kVector> bytes{};
    for (int half = 0; half < 2; ++half) {
        const LanePart& part = kPlan<Unit, Streams>.parts[2 * V + half][S];
        for (int i = 0; i < kLane; ++i) {
            const uint8_t c = part.control[i];
            bytes[half * kLane + i] = Mask ? ((c & 0x80) != 0 ? 0 : 0xFF) : c;
        }
    }
    return bytes;
}

template <int Unit, int Streams, int V, int S, bool Mask>
alignas(kVector) inline constexpr std::array<uint8_t, kVector> kControl = MakeControl<Unit, Streams, V, S, Mask>();

template <int Unit, int Streams, int V, int S>
TRV_AVX2 inline __m256i Part(const uint8_t* const* src)
{
    constexpr LanePart lo = kPlan<Unit, Streams>.parts[2 * V][S];
    constexpr LanePart hi = kPlan<Unit, Streams>.parts[2 * V + 1][S];
    if constexpr (!lo.used && !hi.used) {
        return _mm256_setzero_si256();
    } else {
        constexpr int offLo = lo.used ? lo.offset : hi.offset;
        constexpr int offHi = hi.used ? hi.offset : lo.offset;
        const uint8_t* p = src[S];
        __m256i x;
        if constexpr (offHi == offLo + kLane)
            x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offLo));
        else if constexpr (offHi == offLo)
            x = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offLo)));
        else
            x = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offLo))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offHi)), 1);

        constexpr bool inPlace = (!lo.used || lo.inPlace) && (!hi.used || hi.inPlace);
        if constexpr (inPlace && lo.full && hi.full)
            return x;
        else if constexpr (inPlace)
            return _mm256_and_si256(
                x, _mm256_load_si256(reinterpret_cast<const __m256i*>(kControl<Unit, Streams, V, S, true>.data())));
        else
            return _mm256_shuffle_epi8(
                x, _mm256_load_si256(reinterpret_cast<const __m256i*>(kControl<Unit, Streams, V, S, false>.data())));
    }
}

TRV_AVX2 inline __m256i OrAll(__m256i a)
{
    return a;
}

template <class... Rest>
TRV_AVX2 inline __m256i OrAll(__m256i a, Rest... rest)
{
    return _mm256_or_si256(a, OrAll(rest...));
}

template <int Unit, int Streams, int V, size_t... S>
TRV_AVX2 inline __m256i Vector(const uint8_t* const* src, std::index_sequence<S...>)
{
    return OrAll(Part<Unit, Streams, V, static_cast<int>(S)>(src)...);
}

template <int Unit, int Streams, size_t... V>
TRV_AVX2 inline void Vectors(const uint8_t* const* src, uint8_t* dest, std::index_sequence<V...>)
{
    (_mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + kVector * V),
                         Vector<Unit, Streams, static_cast<int>(V)>(src, std::make_index_sequence<Streams>{})),
     ...);
}

template <int Unit, int Streams>
struct MergeUnits {
    using P = Plan<Unit, Streams>;
    TRV_AVX2 static void Group(const uint8_t* const* src, uint8_t* dest)
    {
        Vectors<Unit, Streams>(src, dest, std::make_index_sequence<P::kVectors>{});
    }
    TRV_AVX2 static void Merge(const uint8_t* const* streams, uint8_t* dest, size_t units)
    {
        MergeGroups<MergeUnits, P, Unit, Streams>(streams, dest, units, units / P::kUnitsPerGroup);
    }
};

}  // namespace

void MergeStreamsAvx2(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units)
{
    DispatchStreamMerge<MergeUnits>(streams, streamCount, unitBytes, dest, units);
}

}  // namespace kernels

}  // namespace trv::dev
