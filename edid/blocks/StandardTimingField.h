#pragma once
#include "edid/core/EntryInfo.h"

#include <cstdint>

class ECHelper;

// The two-byte standard timing shared by the base block and the standard
// timing descriptor: first byte pixels / 8 - 31, second byte aspect ratio
// (bits 7-6) and refresh rate - 60 (bits 5-0). 01h 01h is an unused slot.
namespace standard_timing_field {

inline constexpr const char* kAspectList = "16:10\r\n4:3\r\n5:4\r\n16:9";
inline constexpr const char* kXHint = "256 - 2288 pixels, 8 pixel accuracy";
inline constexpr const char* kRefreshHint = "60 - 123";

bool IsUnused(const uint8_t* pair);
// `pair` points at the first byte.
ECVariant DecodeX(const uint8_t* pair, EntryInfo& info);
void EncodeX(ECHelper& codec, uint8_t* pair, const ECVariant& value);
ECVariant DecodeY(const uint8_t* pair);
// `second` points at the second byte.
ECVariant DecodeAspect(const uint8_t* second);
void EncodeAspect(uint8_t* second, const ECVariant& value);
ECVariant DecodeRefresh(const uint8_t* second);
void EncodeRefresh(ECHelper& codec, uint8_t* second, const ECVariant& value);

}  // namespace standard_timing_field
