#include "console/eventlog/EventText.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace trv::console {
namespace {

// Switches the calling thread to the C locale for its lifetime.
class ScopedCLocale {
public:
    ScopedCLocale()
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (cLocale)
            previous_ = uselocale(cLocale);
    }
    ~ScopedCLocale()
    {
        if (previous_)
            uselocale(previous_);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

std::string FormatC(const char* format, ...)
{
    ScopedCLocale c;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string FormatTimestamp(uint64_t ticks, bool humanTime)
{
    if (!humanTime)
        return FormatC("%.1f", static_cast<double>(ticks) * LinkEventRecord::kTickMs);
    // A tick is exactly 256 us, so whole numbers give every digit exactly and
    // any 64-bit count (a file may hold one) stays in range.
    const unsigned __int128 micros = static_cast<unsigned __int128>(ticks) * 256u;
    const auto minutes = static_cast<unsigned long long>(micros / 60000000u);
    const auto rest = static_cast<unsigned long>(micros % 60000000u);
    return FormatC("%llu:%.2lu.%.6lu", minutes, rest / 1000000u, rest % 1000000u);
}

std::string HexBytes(const uint8_t* data, size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(count * 3, ' ');
    for (size_t i = 0; i < count; ++i) {
        out[3 * i] = kDigits[data[i] >> 4];
        out[3 * i + 1] = kDigits[data[i] & 15];
    }
    return out;
}

std::string Latin1ToUtf8(const uint8_t* data, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (data[i] < 0x80) {
            out += static_cast<char>(data[i]);
        } else {
            out += static_cast<char>(0xC0 | data[i] >> 6);
            out += static_cast<char>(0x80 | (data[i] & 0x3F));
        }
    }
    return out;
}

std::string RecordHexBytes(const LinkEventRecord& record)
{
    return HexBytes(record.data.data(), ValidDataLength(record));
}

uint16_t DataU16(const LinkEventRecord& record, size_t i)
{
    return static_cast<uint16_t>(record.data[i] | record.data[i + 1] << 8);
}

uint32_t DataU32(const LinkEventRecord& record, size_t i)
{
    return static_cast<uint32_t>(DataU16(record, i)) | static_cast<uint32_t>(DataU16(record, i + 2)) << 16;
}

}  // namespace trv::console
