#include "edid/core/ECGenericFields.h"

#include "edid/core/ECFormat.h"
#include "edid/core/ECTypes.h"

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

int MaskShift(int32_t mask)
{
    int shift = 0;
    while (shift < 8 && !((mask >> shift) & 1))
        ++shift;
    return shift;
}

bool IsSelection(const EntryInfo& info)
{
    return (info.Flags & ECT_KIND_MASK) == ECT_KIND_SELECTION;
}

int ListItems(const std::string& list)
{
    if (list.empty())
        return 0;
    int items = 1;
    for (size_t at = list.find("\r\n"); at != std::string::npos; at = list.find("\r\n", at + 2))
        ++items;
    return items;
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

std::string ECListItem(const std::string& list, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = list.find("\r\n", start);
        if (start == std::string::npos)
            return "";
        start += 2;
    }
    return list.substr(start, list.find("\r\n", start) - start);
}

int BitRangeMax(int32_t param, const EntryInfo& info)
{
    if (IsSelection(info))
        return ListItems(info.List) - 1;
    return (param & 0xFF) >> MaskShift(param);
}

ECVariant DecodeBitRange(int32_t param, uint8_t* data, EntryInfo& info)
{
    const int v = data ? (data[0] & param & 0xFF) >> MaskShift(param) : 0;
    if (!IsSelection(info))
        return ECVariant::OfInt(v);
    return ECVariant::OfText(v <= BitRangeMax(param, info) ? ECListItem(info.List, v) : "RESERVED");
}

bool EncodeBitRange(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value)
{
    if (!data || value.Int < 0 || value.Int > BitRangeMax(param, info))
        return false;
    data[0] = static_cast<uint8_t>((data[0] & ~param) | ((value.Int << MaskShift(param)) & param));
    return true;
}

std::string BitRangeText(int32_t param, const EntryInfo& info)
{
    const std::string range = "0-" + std::to_string(BitRangeMax(param, info));
    const std::string& hint = info.Hint;
    if (IsSelection(info) || hint.empty())
        return range;
    if (hint.find_first_of("0123456789") == std::string::npos)
        return range + hint;
    if (hint.compare(0, range.size(), range) == 0 && hint.size() > range.size() && hint[range.size()] != ' ')
        return hint;
    return range;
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
