#include "edid/blocks/StandardTimingField.h"

#include "edid/core/ECHelper.h"
#include "edid/core/ECTypes.h"

namespace standard_timing_field {

namespace {
const char* const kAspectNames[4] = {"16:10", "4:3", "5:4", "16:9"};
constexpr double kAspectFactors[4] = {0.625, 0.75, 0.8, 0.5625};
}  // namespace

bool IsUnused(const uint8_t* pair)
{
    return pair[0] == 0x01 && pair[1] == 0x01;
}

ECVariant DecodeX(const uint8_t* pair, EntryInfo& info)
{
    info.Suffix = pair[0] == 0 ? " [RESERVED]" : "";
    return ECVariant::OfInt(pair[0] * 8 + 248);
}

void EncodeX(ECHelper& codec, uint8_t* pair, const ECVariant& value)
{
    const int v = value.Int;
    if (v < 256 || v > 2288) {
        codec.Message("Out of range - Possible range 256 - 2288", EC_LEVEL_ERROR);
        return;
    }
    if (v % 8 != 0)
        codec.Message("Precision - X-Resolution may only be set with precision of 8 pixels", EC_LEVEL_WARNING);
    pair[0] = static_cast<uint8_t>(((v + 4) >> 3) - 31);
}

ECVariant DecodeY(const uint8_t* pair)
{
    const int x = pair[0] * 8 + 248;
    return ECVariant::OfInt(static_cast<int32_t>(x * kAspectFactors[pair[1] >> 6]));
}

ECVariant DecodeAspect(const uint8_t* second)
{
    return ECVariant::OfText(kAspectNames[second[0] >> 6]);
}

void EncodeAspect(uint8_t* second, const ECVariant& value)
{
    second[0] = static_cast<uint8_t>((second[0] & 0x3F) | ((value.Int & 3) << 6));
}

ECVariant DecodeRefresh(const uint8_t* second)
{
    return ECVariant::OfInt((second[0] & 0x3F) + 60);
}

void EncodeRefresh(ECHelper& codec, uint8_t* second, const ECVariant& value)
{
    if (value.Int < 60 || value.Int > 123) {
        codec.Message("Out of range - Possible range 60 - 123", EC_LEVEL_ERROR);
        return;
    }
    second[0] = static_cast<uint8_t>((second[0] & 0xC0) | (value.Int - 60));
}

}  // namespace standard_timing_field
