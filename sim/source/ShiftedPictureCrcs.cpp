#include "sim/source/ShiftedPictureCrcs.h"

#include <zlib.h>

#include <bit>
#include <numeric>
#include <unordered_map>

#include "sim/source/FrameCache.h"
#include "sim/source/PictureCrc.h"
#include "sim/source/TestPatternGen.h"

namespace sim {
namespace {

// CRC-32 arithmetic in zlib's reflected form, where bit 31 stands for x^0:
// the linear part of a CRC (initial value 0, no final complement) of A then
// B is lin(A) * x^(8 |B|) + lin(B), and the CRC is that linear part plus a
// constant of the message's length.
constexpr uint32_t kOne = 0x80000000u;

uint32_t Mul(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>(crc32_combine_op(a, 0, b));
}

// x^(8 bytes).
uint32_t XPow8(uint64_t bytes)
{
    return static_cast<uint32_t>(crc32_combine_gen(static_cast<z_off_t>(bytes)));
}

const z_crc_t* Table()
{
    static const z_crc_t* table = get_crc_table();
    return table;
}

uint32_t TimesX8(uint32_t v)
{
    return (v >> 8) ^ static_cast<uint32_t>(Table()[v & 0xFF]);
}

// The linear part of the CRC of a 16-bit value as two little-endian bytes.
uint32_t Lin16(uint16_t value)
{
    uint32_t s = static_cast<uint32_t>(Table()[value & 0xFF]);
    return (s >> 8) ^ static_cast<uint32_t>(Table()[(s ^ (value >> 8)) & 0xFF]);
}

// Multiplication by a constant, a byte of the operand at a time.
class MulBy {
public:
    explicit MulBy(uint32_t c)
    {
        std::array<uint32_t, 32> basis{};
        for (int j = 0; j < 32; ++j)
            basis[static_cast<size_t>(j)] = Mul(c, 1u << j);
        for (size_t k = 0; k < 4; ++k) {
            t_[k][0] = 0;
            for (uint32_t b = 1; b < 256; ++b)
                t_[k][b] = t_[k][b & (b - 1)] ^ basis[8 * k + static_cast<size_t>(std::countr_zero(b))];
        }
    }
    uint32_t operator()(uint32_t v) const
    {
        return t_[0][v & 0xFF] ^ t_[1][(v >> 8) & 0xFF] ^ t_[2][(v >> 16) & 0xFF] ^ t_[3][v >> 24];
    }

private:
    std::array<std::array<uint32_t, 256>, 4> t_;
};

}  // namespace

ShiftedPictureCrcs::ShiftedPictureCrcs(const CardReadout& setup) : setup_(setup)
{
    width_ = setup.video.mode.hActive;
    cards_ = setup.cards > 1 ? static_cast<uint32_t>(setup.cards) : 1;
    // Only chroma pairs make the pixel's parity matter in the values hashed.
    const bool chromaPairs = setup.video.color == ColorFormat::YCbCr422;
    granularity_ = chromaPairs                        ? ShiftGranularity(setup.cards, setup.split)
                   : cards_ == 1                      ? 1
                   : setup.split == ArraySplit::Pairs ? 2 * cards_
                                                      : cards_;
    cardWidth_ = CardWidth(width_, setup.cards);
    // Turning a card's lines round follows the source's shift only when the
    // cards share the line evenly and a wrap keeps the pixel pairs.
    follows_ = width_ > 0 && width_ % granularity_ == 0 && cardWidth_ > 0;
    if (!follows_)
        return;
    const uint32_t fields = setup.video.mode.interlaced ? 2 : 1;
    const uint64_t bytes = uint64_t(setup.video.mode.vActive) * fields * 2 * cardWidth_;
    constant_ = Mul(0xFFFFFFFFu, XPow8(bytes)) ^ 0xFFFFFFFFu;
    bases_.resize(granularity_);
    // The shifts the motion reaches, modulo the granularity (which divides
    // the width, so the wrap changes none of them).
    const uint32_t motion = static_cast<uint32_t>(setup.video.motion);
    for (uint32_t f = 0; f < granularity_; ++f) {
        const uint32_t residue = static_cast<uint32_t>(uint64_t(motion) * f % granularity_);
        if (!bases_[residue])
            build(residue);
    }
}

void ShiftedPictureCrcs::build(uint32_t residue)
{
    auto base = std::make_unique<Base>();
    CardReadout r = setup_;
    r.video.motion = static_cast<int>(residue);
    r.frame = 1;  // the picture shifted by `residue`
    const uint32_t fields = setup_.video.mode.interlaced ? 2 : 1;
    const uint32_t lines = setup_.video.mode.vActive * fields;
    const size_t lineBytes = size_t(2) * cardWidth_;
    // Line y of N counts with weight x^(8 lineBytes (N - 1 - y)); a line that
    // repeats counts once with the sum of its weights.
    const MulBy nextLine(XPow8(lineBytes));
    std::vector<uint32_t> weight(lines);
    uint32_t w = kOne;
    for (uint32_t y = lines; y-- > 0;) {
        weight[y] = w;
        w = nextLine(w);
    }
    // The distinct lines: the pattern says which lines repeat, so each is
    // made once. Picture line y (the fields woven) is source line y.
    struct Distinct {
        std::vector<uint8_t> bytes;  // the lines' values, one line after another
        std::vector<uint32_t> weights;
    };
    std::array<Distinct, 3> distinct;
    std::unordered_map<uint32_t, uint32_t> byClass;
    CardReadout line = r;
    line.pixelFormat = 5;  // 16 bits per component, the 12 bits at the top
    line.x0 = 0;
    line.width = cardWidth_;
    line.lines = 1;
    std::vector<uint8_t> pixels(size_t(6) * cardWidth_);
    for (uint32_t y = 0; y < lines; ++y) {
        const auto [at, added] =
            byClass.emplace(PatternLineClass(setup_.video, y), static_cast<uint32_t>(distinct[0].weights.size()));
        if (!added) {
            for (Distinct& d : distinct)
                d.weights[at->second] ^= weight[y];
            continue;
        }
        line.field = static_cast<int>(y % fields);
        line.y0 = y / fields;
        GeneratePayload(line, pixels.data());
        for (size_t c = 0; c < 3; ++c) {
            Distinct& d = distinct[c];
            d.weights.push_back(weight[y]);
            for (size_t p = 0; p < cardWidth_; ++p) {
                d.bytes.push_back(pixels[6 * p + 2 * c]);
                d.bytes.push_back(pixels[6 * p + 2 * c + 1]);
            }
        }
    }
    const MulBy turnLine(XPow8(lineBytes) ^ kOne);
    const size_t width = cardWidth_;
    for (size_t c = 0; c < 3; ++c) {
        const Distinct& d = distinct[c];
        // Per pixel and bit: the sum of the weights of the lines that set it.
        std::vector<uint32_t> columns(width * 16, 0);
        uint16_t bits = 0;
        for (size_t k = 0; k < d.weights.size(); ++k) {
            const uint8_t* values = d.bytes.data() + lineBytes * k;
            const uint32_t wk = d.weights[k];
            for (size_t p = 0; p < width; ++p) {
                uint32_t v = values[2 * p] | uint32_t(values[2 * p + 1]) << 8;
                bits = static_cast<uint16_t>(bits | v);
                uint32_t* column = columns.data() + 16 * p;
                while (v) {
                    column[std::countr_zero(v)] ^= wk;
                    v &= v - 1;
                }
            }
        }
        base->bits[c] = bits;
        for (uint32_t i = 0; i < 16; ++i) {
            if (!((bits >> i) & 1))
                continue;
            const MulBy value(Lin16(static_cast<uint16_t>(1u << i)));
            // prefix[p]: the picture of the first p pixels of every line.
            std::vector<uint32_t>& turned = base->turned[c][i];
            turned.resize(width);
            uint32_t prefix = 0;
            for (size_t p = 0; p < width; ++p) {
                turned[p] = prefix;
                prefix = TimesX8(TimesX8(prefix)) ^ value(columns[16 * p + i]);
            }
            // Turned round by p pixels, each line is its last pixels, then its
            // first p: x^(16 p) * whole + (x^(8 lineBytes) + 1) * prefix[p].
            uint32_t whole = prefix;
            for (size_t p = 0; p < width; ++p) {
                turned[p] = whole ^ turnLine(turned[p]);
                whole = TimesX8(TimesX8(whole));
            }
        }
    }
    bases_[residue] = std::move(base);
}

std::array<uint32_t, 3> ShiftedPictureCrcs::at(uint32_t frame, const std::array<uint16_t, 3>& masks) const
{
    const uint64_t shift = width_ ? uint64_t(static_cast<uint32_t>(setup_.video.motion)) * frame % width_ : 0;
    if (!follows_) {
        CardReadout r = setup_;
        r.frame = frame;
        return PictureCrc(r, masks);
    }
    const uint32_t residue = static_cast<uint32_t>(shift % granularity_);
    const size_t turn = static_cast<size_t>((shift - residue) / cards_);
    const Base& base = *bases_[residue];
    std::array<uint32_t, 3> out{};
    for (size_t c = 0; c < 3; ++c) {
        uint32_t crc = constant_;
        for (uint32_t bits = masks[c] & base.bits[c]; bits; bits &= bits - 1)
            crc ^= base.turned[c][static_cast<size_t>(std::countr_zero(bits))][turn];
        out[c] = crc;
    }
    return out;
}

}  // namespace sim
