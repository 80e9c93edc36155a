#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "updater/stapl/JamLexer.h"
#include "updater/stapl/JamMemory.h"

namespace trv::stapl {

// Value of a '@' data character: 0-9, A-Z, a-z, '_' and '@' stand for 0 to 63.
int AcaCharValue(int c);

// Writes the literal's bits into out (outBits bits, already zero): '$' and '#'
// read as numbers, so the last character holds bit 0; '@' data expands to
// bytes whose bit 0 is element 0. Bits beyond outBits are dropped. Returns
// the number of bits the literal holds.
uint64_t DecodeLiteral(JamPlatform& platform, JamMemory& memory, const LiteralRef& literal, uint8_t* out,
                       size_t outBits, long line);

// Bits a literal holds; '@' data is read up to its length field.
uint64_t LiteralBitCount(JamPlatform& platform, const LiteralRef& literal, long line);

}  // namespace trv::stapl
