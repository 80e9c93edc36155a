#include "updater/stapl/JamLiteral.h"

#include <cctype>
#include <cstring>

#include "updater/stapl/JamError.h"

namespace trv::stapl {
namespace {

// The literal's data characters, from the kept text or read again from the program.
class DataChars {
public:
    DataChars(JamPlatform& platform, const LiteralRef& literal, long line)
        : platform_(platform), literal_(literal), line_(line)
    {
        if (!literal.inlineText && platform.JamSeek(literal.start) != 0)
            JamFail(JAMC_IO_ERROR, line);
    }

    // Next data character, or -1 after the last.
    int next()
    {
        if (index_ >= literal_.digits)
            return -1;
        ++index_;
        if (literal_.inlineText)
            return static_cast<unsigned char>(literal_.text[index_ - 1]);
        for (;;) {
            const int c = platform_.JamGetc();
            if (c < 0)
                JamFail(JAMC_IO_ERROR, line_);
            if (!std::isspace(c))
                return c;
        }
    }

private:
    JamPlatform& platform_;
    const LiteralRef& literal_;
    long line_;
    uint64_t index_ = 0;
};

int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (std::toupper(c) - 'A') + 10;
}

// Bits of the '@' character stream, least significant bit of each character first.
class AcaBits {
public:
    AcaBits(DataChars& chars, long line) : chars_(chars), line_(line) {}

    uint32_t read(int count)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (available_ == 0) {
                const int c = chars_.next();
                if (c < 0)
                    JamFail(JAMC_SYNTAX_ERROR, line_);
                current_ = static_cast<uint32_t>(AcaCharValue(c));
                available_ = 6;
            }
            v |= (current_ & 1u) << i;
            current_ >>= 1;
            --available_;
        }
        return v;
    }

private:
    DataChars& chars_;
    long line_;
    uint32_t current_ = 0;
    int available_ = 0;
};

// Copies reach at most this many bytes back.
constexpr uint64_t kWindow = 8191;

// Width of a copy's distance field: the bits that min(expanded, 8191) needs,
// at least one.
int DistanceBits(uint64_t expanded)
{
    uint64_t n = expanded < kWindow ? expanded : kWindow;
    int w = 0;
    for (; n; n >>= 1)
        ++w;
    return w ? w : 1;
}

// Expands '@' data: a 32-bit byte count, then blocks that are either three
// literal bytes (flag 0) or a copy of earlier output (flag 1, a distance
// back, then an 8-bit count).
uint64_t Expand(DataChars& chars, JamMemory& memory, uint8_t* out, size_t outBits, long line)
{
    AcaBits bits(chars, line);
    const uint64_t length = bits.read(32);
    auto* buffer = static_cast<uint8_t*>(memory.allocate(static_cast<size_t>(length), line));
    uint64_t pos = 0;
    try {
        while (pos < length) {
            if (bits.read(1) == 0) {
                for (int k = 0; k < 3 && pos < length; ++k)
                    buffer[pos++] = static_cast<uint8_t>(bits.read(8));
            } else {
                const uint64_t distance = bits.read(DistanceBits(pos));
                uint64_t count = bits.read(8);
                if (distance == 0 || distance > pos)
                    JamFail(JAMC_SYNTAX_ERROR, line);
                for (; count > 0 && pos < length; --count, ++pos)
                    buffer[pos] = buffer[pos - distance];
            }
        }
        const size_t bytes = static_cast<size_t>(length < (outBits + 7) / 8 ? length : (outBits + 7) / 8);
        if (bytes)
            std::memcpy(out, buffer, bytes);
        if (outBits % 8 && bytes == (outBits + 7) / 8)
            out[bytes - 1] = static_cast<uint8_t>(out[bytes - 1] & ((1u << (outBits % 8)) - 1));
    } catch (...) {
        memory.release(buffer);
        throw;
    }
    memory.release(buffer);
    return length * 8;
}

}  // namespace

int AcaCharValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    return c == '_' ? 62 : 63;
}

uint64_t DecodeLiteral(JamPlatform& platform, JamMemory& memory, const LiteralRef& literal, uint8_t* out,
                       size_t outBits, long line)
{
    DataChars chars(platform, literal, line);
    if (literal.form == '@')
        return Expand(chars, memory, out, outBits, line);
    const unsigned perDigit = literal.form == '$' ? 4 : 1;
    const uint64_t total = literal.digits * perDigit;
    uint64_t base = total;
    for (int c = chars.next(); c >= 0; c = chars.next()) {
        base -= perDigit;
        const int v = perDigit == 4 ? HexValue(c) : c - '0';
        for (unsigned b = 0; b < perDigit; ++b) {
            const uint64_t i = base + b;
            if (i < outBits && ((v >> b) & 1))
                SetBit(out, static_cast<size_t>(i), true);
        }
    }
    return total;
}

uint64_t LiteralBitCount(JamPlatform& platform, const LiteralRef& literal, long line)
{
    if (literal.form == '$')
        return literal.digits * 4;
    if (literal.form == '#')
        return literal.digits;
    DataChars chars(platform, literal, line);
    AcaBits bits(chars, line);
    return uint64_t{bits.read(32)} * 8;
}

}  // namespace trv::stapl
