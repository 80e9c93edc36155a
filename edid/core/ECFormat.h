#pragma once
#include <cstdint>
#include <string>
#include <vector>

// printf-style formatting that always uses the C locale, so a host that set a
// locale with a decimal comma still gets "1.5" in value texts and files.
std::string ECFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for formats that come from field tables at run time.
std::string ECFormatRuntime(const char* format, ...);
// Leading number of a text, read in the C locale (0 when there is none).
int32_t ECLeadingInt(const std::string& text);
double ECLeadingReal(const std::string& text);
// Lower-case of ASCII letters; paths and file extensions compare this way.
std::string ECLower(std::string text);
// Splits a text into lines the way a string list reads its text: CR LF, CR
// or LF end a line, and a final line break adds no empty item.
std::vector<std::string> ECSplitLines(const std::string& text);

// Text of 8-bit field bytes (one character per byte, Latin-1) and back.
std::string ECBytesToText(const uint8_t* bytes, size_t count);
// The characters of a text as 8-bit codes (low 8 bits of each code point).
std::string ECTextToBytes(const std::string& text);
