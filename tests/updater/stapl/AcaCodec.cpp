#include "tests/updater/stapl/AcaCodec.h"

#include <stdexcept>

namespace trv::stapl::test {
namespace {

constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
constexpr size_t kWindow = 8191;
constexpr size_t kMinCopy = 4;
constexpr size_t kMaxCopy = 255;

int CharValue(char c)
{
    for (int v = 0; v < 64; ++v)
        if (kChars[v] == c)
            return v;
    throw std::runtime_error(std::string("not a data character: ") + c);
}

class BitReader {
public:
    explicit BitReader(std::string_view chars) : chars_(chars) {}
    uint64_t get(int bits)
    {
        uint64_t v = 0;
        for (int i = 0; i < bits; ++i, ++bit_) {
            if (bit_ / 6 >= chars_.size())
                throw std::runtime_error("data ends inside a field");
            v |= static_cast<uint64_t>((CharValue(chars_[bit_ / 6]) >> (bit_ % 6)) & 1) << i;
        }
        return v;
    }

private:
    std::string_view chars_;
    size_t bit_ = 0;
};

}  // namespace

int AcaDistanceBits(uint64_t expanded)
{
    uint64_t n = expanded < kWindow ? expanded : kWindow;
    int bits = 0;
    for (; n; n >>= 1)
        ++bits;
    return bits ? bits : 1;
}

void AcaBitWriter::put(uint64_t value, int bits)
{
    for (int i = 0; i < bits; ++i)
        bits_.push_back(static_cast<uint8_t>((value >> i) & 1));
}

std::string AcaBitWriter::chars() const
{
    std::string s;
    for (size_t i = 0; i < bits_.size(); i += 6) {
        int v = 0;
        for (size_t b = 0; b < 6 && i + b < bits_.size(); ++b)
            v |= bits_[i + b] << b;
        s.push_back(kChars[v]);
    }
    return s;
}

std::string AcaEncode(const std::vector<uint8_t>& bytes)
{
    AcaBitWriter w;
    w.put(bytes.size(), 32);
    // Hash chains over three-byte prefixes find earlier matches quickly.
    constexpr size_t kHashSize = 1 << 16;
    std::vector<int64_t> head(kHashSize, -1);
    std::vector<int64_t> prev(bytes.size(), -1);
    auto hash = [&bytes](size_t i) {
        return ((bytes[i] << 10) ^ (bytes[i + 1] << 5) ^ bytes[i + 2]) & (kHashSize - 1);
    };
    auto insert = [&](size_t i) {
        if (i + 2 < bytes.size()) {
            const size_t h = hash(i);
            prev[i] = head[h];
            head[h] = static_cast<int64_t>(i);
        }
    };
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t bestLen = 0, bestDistance = 0;
        if (pos + 2 < bytes.size()) {
            int depth = 256;
            for (int64_t cand = head[hash(pos)]; cand >= 0 && depth-- > 0; cand = prev[cand]) {
                const size_t distance = pos - static_cast<size_t>(cand);
                if (distance > kWindow)
                    break;
                size_t len = 0;
                while (len < kMaxCopy && pos + len < bytes.size() && bytes[cand + len] == bytes[pos + len])
                    ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestDistance = distance;
                }
            }
        }
        if (bestLen >= kMinCopy) {
            w.put(1, 1);
            w.put(bestDistance, AcaDistanceBits(pos));
            w.put(bestLen, 8);
            for (size_t i = 0; i < bestLen; ++i)
                insert(pos + i);
            pos += bestLen;
        } else {
            w.put(0, 1);
            for (int k = 0; k < 3 && pos < bytes.size(); ++k) {
                w.put(bytes[pos], 8);
                insert(pos++);
            }
        }
    }
    return w.chars();
}

std::vector<uint8_t> AcaDecode(std::string_view chars)
{
    BitReader r(chars);
    const uint64_t length = r.get(32);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(length));
    while (out.size() < length) {
        if (r.get(1) == 0) {
            for (int k = 0; k < 3 && out.size() < length; ++k)
                out.push_back(static_cast<uint8_t>(r.get(8)));
            continue;
        }
        const uint64_t distance = r.get(AcaDistanceBits(out.size()));
        const uint64_t count = r.get(8);
        if (distance == 0 || distance > out.size())
            throw std::runtime_error("copy from before the data");
        for (uint64_t i = 0; i < count && out.size() < length; ++i)
            out.push_back(out[out.size() - distance]);
    }
    return out;
}

}  // namespace trv::stapl::test
