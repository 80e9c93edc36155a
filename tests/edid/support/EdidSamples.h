#pragma once
// EDIDs built from the published layouts, with good checksums, for tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace edidtest {

using Block = std::vector<uint8_t>;

inline void Checksum(Block& b)
{
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    b[127] = static_cast<uint8_t>(-sum);
}

inline void Put(Block& b, size_t at, const Block& bytes)
{
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// An EDID 1.4 base block announcing `extensions` blocks.
inline Block BaseBlock(uint8_t extensions)
{
    Block b(128, 0);
    Put(b, 0,
        {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x43, 0x34, 0x12, 0,    0,    0,    0,    12, 30, 1,
         4,    0xA5, 60,   34,   120,  0x0E, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54, 0,  0,  0});
    for (size_t i = 38; i < 54; ++i)
        b[i] = 1;
    Put(b, 54,
        {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x56, 0x50, 0x21, 0x00, 0x00, 0x1E});
    Put(b, 72, {0, 0, 0, 0xFD, 0, 24, 75, 26, 140, 60, 1, 10, 32, 32, 32, 32, 32, 32});
    Put(b, 90, {0, 0, 0, 0xFC, 0, 'T', 'e', 's', 't', ' ', 'M', 'o', 'n', 'i', 't', 'o', 'r', '\n'});
    Put(b, 108, {0, 0, 0, 0x10, 0});
    b[126] = extensions;
    Checksum(b);
    return b;
}

// A CTA-861 block: audio, video (VIC 97 among them) and video capability.
inline Block CeaBlock()
{
    Block b(128, 0);
    Put(b, 0, {0x02, 0x03, 21,   0x41, 0x23, 0x09, 0x07, 0x07, 0x45, 0x90, 0x01,
               0x04, 0x03, 0x61, 0x83, 0x01, 0x00, 0x00, 0xE2, 0x00, 0xC0});
    Checksum(b);
    return b;
}

// A DisplayID 1.2 extension section (published layout: version, payload
// length, product type, extension count, data blocks, section checksum)
// with a product identification block and one type I detailed timing
// (1920x1080 at 60 Hz).
inline Block DisplayIdBlock()
{
    Block b(128, 0);
    const Block data{0x00, 0x00, 12,   0x00, 0x90, 0x0C, 0x34, 0x12, 1,    0,    0,    0,    12,
                     30,   0,    0x03, 0x00, 20,   0x01, 0x3A, 0x00, 0x84, 0x7F, 0x07, 0x17, 0x01,
                     0x57, 0x80, 0x2B, 0x00, 0x37, 0x04, 0x2C, 0x00, 0x03, 0x80, 0x04, 0x00};
    Put(b, 0, {0x70, 0x12, static_cast<uint8_t>(data.size()), 0x03, 0x00});
    Put(b, 5, data);
    unsigned sum = 0;
    for (size_t i = 1; i < 5 + data.size(); ++i)
        sum += b[i];
    b[5 + data.size()] = static_cast<uint8_t>(-sum);
    Checksum(b);
    return b;
}

// A Display Information extension, version 1, every field "not given".
inline Block DisplayInformationBlock()
{
    Block b(128, 0);
    b[0] = 0x40;
    b[1] = 0x01;
    Checksum(b);
    return b;
}

inline std::string Join(const std::vector<Block>& blocks)
{
    std::string s;
    for (const Block& b : blocks)
        s.append(b.begin(), b.end());
    return s;
}

}  // namespace edidtest
