#include "edid/core/ECGenericFields.h"

#include "edid/core/ECFormat.h"

namespace {

// Shift counts outside a byte would be undefined; such a field reads 0.
bool BitInByte(int32_t bit)
{
    return bit >= 0 && bit < 8;
}

unsigned SumBytes(const uint8_t* data, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return sum;
}

}  // namespace

ECVariant DecodeZero(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfInt(0);
}

ECVariant DecodeBit(int32_t param, uint8_t* data, EntryInfo&)
{
    if (!data || !BitInByte(param))
        return ECVariant::OfBool(0);
    return ECVariant::OfBool(static_cast<uint8_t>((data[0] >> param) & 1));
}

void EncodeBit(int32_t param, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (!data || !BitInByte(param))
        return;
    unsigned byte = data[0] & ~(1u << param);
    byte |= (static_cast<unsigned>(value.Int) & 0xFFu) << param;
    data[0] = static_cast<uint8_t>(byte & 0xFFu);
}

void EncodeClearBits(int32_t param, uint8_t* data, EntryInfo&, const ECVariant&)
{
    if (!data)
        return;
    data[0] = static_cast<uint8_t>(data[0] & ~static_cast<unsigned>(param));
}

ECVariant DecodeReservedBits(int32_t param, uint8_t* data, EntryInfo&)
{
    if (!data)
        return ECVariant::OfText("Bad");
    return ECVariant::OfText((data[0] & static_cast<unsigned>(param)) == 0 ? "Good" : "Bad");
}

void EncodeChecksum(int32_t, uint8_t* data, EntryInfo&, const ECVariant&)
{
    if (!data)
        return;
    data[127] = static_cast<uint8_t>((0u - SumBytes(data, 127)) & 0xFFu);
}

ECVariant DecodeChecksum(int32_t, uint8_t* data, EntryInfo&)
{
    if (!data)
        return ECVariant::OfText("Bad");
    const unsigned stored = data[127];
    if ((SumBytes(data, 128) & 0xFFu) == 0)
        return ECVariant::OfText(ECFormat("Good (%.2Xh)", stored));
    const unsigned expected = (256u - (SumBytes(data, 127) & 0xFFu)) & 0xFFu;
    // The stored byte is what was got; the sum of the others says what was expected.
    return ECVariant::OfText(ECFormat("Bad (Expected %.2Xh, Got %.2Xh)", expected, stored));
}
