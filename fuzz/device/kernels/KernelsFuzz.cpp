// Bit-exactness of the vector kernels: random sizes, masks, alignments and
// contents, every variant the processor runs against the byte-wise reference,
// and the public entry points against their argument rules.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "device/kernels/CompareBlockKernels.h"
#include "device/kernels/FieldMerge.h"
#include "device/kernels/StreamMerge.h"
#include "device/kernels/StreamMergeKernels.h"

using namespace trv::dev;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    // Fills v from the rest of the input, repeating it; zeros when none is left.
    void Fill(std::vector<uint8_t>& v) const
    {
        const size_t left = size_ - pos_;
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = left == 0 ? 0 : data_[pos_ + (i * 7 + i / left) % left];
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void FuzzStreamMerge(Input& in)
{
    static constexpr int kUnits[] = {3, 4, 6, 8, 12, 16};
    const int streams = (in.Byte() & 1) != 0 ? 4 : 2;
    const int unit = kUnits[in.Byte() % 6];
    const size_t units = in.Word() % 700;
    const int misalign = in.Byte() % 32;
    const size_t bytes = units * static_cast<size_t>(unit);
    std::vector<std::vector<uint8_t>> src(streams);
    const uint8_t* ptrs[4] = {};
    for (int s = 0; s < streams; ++s) {
        src[s].resize(bytes + misalign);
        in.Fill(src[s]);
        if (!src[s].empty())
            src[s][0] ^= static_cast<uint8_t>(s * 37);  // streams differ even for short inputs
        ptrs[s] = src[s].data() + misalign;
    }
    std::vector<uint8_t> want(bytes * streams);
    trv::dev::kernels::MergeStreamsReference(ptrs, streams, unit, want.data(), units);
    for (const auto& variant : trv::dev::kernels::kStreamMergeVariants) {
        if (!variant.available())
            continue;
        std::vector<uint8_t> got(bytes * streams + misalign);
        variant.merge(ptrs, streams, unit, got.data() + misalign, units);
        Check(std::equal(want.begin(), want.end(), got.begin() + misalign));
    }
}

void FuzzCompare(Input& in)
{
    const size_t n = in.Word() % 9000;
    const uint8_t masks[3] = {in.Byte(), in.Byte(), in.Byte()};
    const bool subtract = (in.Byte() & 1) != 0;
    const int misalign = in.Byte() % 32;
    const uint8_t sparse = in.Byte();
    std::vector<uint8_t> a(3 * n + misalign), b(3 * n + misalign);
    in.Fill(a);
    // frameB equals frameA except where the input says, so counts are not all n.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (a[i] & 0x0F) < (sparse & 0x0F) ? static_cast<uint8_t>(a[i] * 13 + 1) : a[i];
    const uint8_t* pa = a.data() + misalign;
    const uint8_t* pb = b.data() + misalign;
    std::vector<uint8_t> want(3 * n);
    const CompareBlockResult r = subtract ? trv::dev::kernels::CompareSubtractBlockReference(pa, pb, want.data(), n)
                                          : trv::dev::kernels::CompareXorBlockReference(pa, pb, want.data(), n, masks);
    for (const auto& variant : trv::dev::kernels::kCompareBlockVariants) {
        if (!variant.available())
            continue;
        std::vector<uint8_t> got(3 * n + misalign);
        const CompareBlockResult v = subtract ? variant.subtractBlock(pa, pb, got.data() + misalign, n)
                                              : variant.xorBlock(pa, pb, got.data() + misalign, n, masks);
        Check(std::memcmp(&r, &v, sizeof r) == 0);
        Check(std::equal(want.begin(), want.end(), got.begin() + misalign));
    }
}

// The public entry points with argument values around their limits; buffers
// always hold what the sizes ask for, so only the rules are under test.
void FuzzEntryPoints(Input& in)
{
    static constexpr uint32_t kModes[] = {MERGE_MODE_SINGLE, MERGE_MODE_PAIRS, 1, 0x40000000u};
    const uint32_t mode = kModes[in.Byte() % 4];
    const int bpp = in.Byte() % 10;
    const int width = static_cast<int>(in.Byte() % 40) - 4;
    const int lines = static_cast<int>(in.Byte() % 6) - 1;
    const bool fourStreams = (in.Byte() & 1) != 0;
    const size_t pixels = width > 0 && lines > 0 ? static_cast<size_t>(width) * lines : 0;
    std::vector<uint8_t> src(pixels * 8 + 1, 0x11), dest(pixels * 8 * 4 + 1, 0x5A);
    const uint8_t* s = src.data();
    const int rc = fourStreams ? MergeFourStreams(mode, bpp, s, s, s, s, dest.data(), width, lines)
                               : MergeTwoStreams(mode, bpp, s, s, dest.data(), width, lines);
    const bool valid = (mode == MERGE_MODE_SINGLE || mode == MERGE_MODE_PAIRS) &&
                       (bpp == 3 || bpp == 4 || bpp == 6 || bpp == 8) && width >= 0 && lines >= 0 &&
                       (static_cast<int64_t>(width) * lines) % 2 == 0;
    Check(rc == (valid ? 0 : -2));
    const size_t written = valid ? pixels * bpp * (fourStreams ? 4 : 2) : 0;
    for (size_t i = written; i < dest.size(); ++i)
        Check(dest[i] == 0x5A);

    const int lineBytes = static_cast<int>(in.Byte() % 40);
    const int fieldLines = static_cast<int>(in.Byte() % 4) - 1;
    const int destOffset = in.Byte() % 2;
    const size_t fieldBytes = lineBytes > 0 && fieldLines > 0 ? static_cast<size_t>(lineBytes) * fieldLines : 0;
    std::vector<uint8_t> first(fieldBytes + 1, 1), second(fieldBytes + 1, 2), woven(2 * fieldBytes + 4, 0);
    uint8_t* wovenAt = woven.data() + ((reinterpret_cast<uintptr_t>(woven.data()) + destOffset) & 1);
    const int frc = MergeFields(first.data(), second.data(), wovenAt, lineBytes, fieldLines);
    const bool fieldsValid = (reinterpret_cast<uintptr_t>(wovenAt) & 1) == 0 && lineBytes >= 16 && fieldLines > 0;
    Check(frc == (fieldsValid ? 0 : -2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    switch (in.Byte() % 3) {
        case 0:
            FuzzStreamMerge(in);
            break;
        case 1:
            FuzzCompare(in);
            break;
        default:
            FuzzEntryPoints(in);
            break;
    }
    return 0;
}
