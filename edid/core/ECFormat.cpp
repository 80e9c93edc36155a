#include "edid/core/ECFormat.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

// Switches the calling thread to the C locale for its lifetime.
class ScopedCLocale {
public:
    ScopedCLocale()
    {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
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

std::string FormatV(const char* format, va_list args)
{
    ScopedCLocale c;
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

}  // namespace

std::string ECFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = FormatV(format, args);
    va_end(args);
    return s;
}

std::string ECFormatRuntime(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = FormatV(format, args);
    va_end(args);
    return s;
}

int32_t ECLeadingInt(const std::string& text)
{
    ScopedCLocale c;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Out-of-range texts keep the low 32 bits, as a 32-bit conversion would.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}

double ECLeadingReal(const std::string& text)
{
    ScopedCLocale c;
    return std::strtod(text.c_str(), nullptr);
}

std::string ECLower(std::string text)
{
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

std::vector<std::string> ECSplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

std::string ECBytesToText(const uint8_t* bytes, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string ECTextToBytes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xC0 && c < 0xE0)
            n = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c < 0xF0)
            n = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c < 0xF8)
            n = 4, cp = c & 0x07;
        if (n > 1) {
            size_t k = 1;
            for (; k < n && i + k < text.size() && (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80; ++k)
                cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
            if (k != n)  // not UTF-8 after all: the byte is the character
                cp = c, n = 1;
        }
        out += static_cast<char>(cp & 0xFF);
        i += n;
    }
    return out;
}
