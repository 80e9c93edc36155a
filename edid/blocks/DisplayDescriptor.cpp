#include "edid/blocks/DisplayDescriptor.h"

#include "edid/core/ECFieldRow.h"
#include "edid/blocks/StandardTimingField.h"
#include "edid/core/ECFormat.h"

#include <cmath>
#include <cstring>

namespace {

using DD = DisplayDescriptor;
template <auto M>
constexpr ECDecoder::Code Dec = ECDecoder::MethodCode<M, DD>();
template <auto M>
constexpr ECEncoder::Code Enc = ECEncoder::MethodCode<M, DD>();

struct TagName {
    uint8_t Tag;
    const char* Name;
};
constexpr TagName kTagNames[] = {
    {0xFF, "Display product serial number"},
    {0xFE, "Alphanumeric data string"},
    {0xFD, "Display range limits"},
    {0xFC, "Display product name"},
    {0xFB, "Color Point data"},
    {0xFA, "Standard Timing identifications"},
    {0xF9, "Display color management"},
    {0xF8, "CVT 3byte timing codes"},
    {0xF7, "Established timings III"},
    {0x10, "Dummy"},
};

// The 18-byte image each type list item writes.
constexpr uint8_t kDefaultDtdImage[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                          0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
constexpr uint8_t kColorPointImage[18] = {0x00, 0x00, 0x00, 0xFB, 0x00, 0x01, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x20, 0x20};
constexpr uint8_t kStandardTimingImage[18] = {0x00, 0x00, 0x00, 0xFA, 0x00, 0x01, 0x01, 0x01, 0x01,
                                              0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0A};
// Tag written by list items 1 to 10 (0: no image of this kind).
constexpr uint8_t kItemTags[11] = {0, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0x10};

bool IsDetailedTiming(const uint8_t* b)
{
    return b[0] != 0 || b[1] != 0;
}

bool NeedsRevision4(uint8_t tag)
{
    return tag == 0xF7 || tag == 0xF8 || tag == 0xF9;
}

ECVariant TextOnly(const std::string& text)
{
    ECVariant v;
    v.Text = text;
    return v;
}

// A coordinate of ten bits as a fraction with three decimals.
double TenBitFraction(unsigned c)
{
    return std::floor(c / 1024.0 * 1000.0 + 0.5) * 0.001;
}

const ECFieldRow kReserved3{ECT_KIND_COMPUTED,           "RESERVED Byte 3", 2, 0, "", "", Dec<&DD::DecodeReservedByte>,
                            Enc<&DD::EncodeReservedByte>};
const ECFieldRow kReserved5{ECT_KIND_COMPUTED,           "RESERVED Byte 5", 4, 0, "", "", Dec<&DD::DecodeReservedByte>,
                            Enc<&DD::EncodeReservedByte>};

}  // namespace

const char* const DisplayDescriptor::kTypeList =
    "Detailed Timing Descriptor\r\nDisplay product serial number\r\nAlphanumeric data string\r\nDisplay range "
    "limits\r\nDisplay product name\r\nColor Point data\r\nStandard Timing identifications\r\nDisplay color "
    "management\r\nCVT 3byte timing codes\r\nEstablished timings III\r\nDummy";

DisplayDescriptor::DisplayDescriptor(ECTreeView* tree, ECEntry* parent, int32_t revision, int position, uint8_t* bytes)
    : treeView_(tree), revision_(revision), bytes_(bytes)
{
    Create(parent, position);
}

DisplayDescriptor::DisplayDescriptor(ECTreeView* tree, ECEntry* parent, int position, uint8_t* bytes)
    : treeView_(tree), revision_(kNoRevisionLimit), bytes_(bytes)
{
    Create(parent, position);
}

void DisplayDescriptor::Create(ECEntry* parent, int position)
{
    const ECFieldRow type{ECT_KIND_SELECTION | ECT_QUICK_CONFIG | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                          "",
                          0,
                          0,
                          kTypeList,
                          "",
                          Dec<&DD::DecodeType>,
                          Enc<&DD::EncodeType>};
    const std::string name = ECFormat("Descriptor %i", position);
    ECFieldRow named = type;
    named.Name = name.c_str();
    auto info = ECHelper::CreateEntryInfo(named.Flags, named.Name, ECDecoder(named.Decode, this),
                                          ECEncoder(named.Encode, this), named.Hint, named.List);
    entry_ = new ECEntry(treeView_, parent, std::move(info), 0, bytes_, ECRethink::Bind<&DD::BuildTree>(this));
    entry_->QuickConfig = ECQuickConfig::Bind<&DD::FillQuickConfig>(this);
    BuildTree(*entry_);
}

DisplayDescriptor::~DisplayDescriptor()
{
    delete entry_;
}

void DisplayDescriptor::Message(const std::string& text, int level)
{
    if (entry_ && !entry_->Message.IsEmpty())
        entry_->Message(level, text);
}

void DisplayDescriptor::BuildTree(ECEntry& entry)
{
    DeleteChilds(&entry);
    if (IsDetailedTiming(bytes_)) {
        BuildDetailedTiming(entry);
        return;
    }
    switch (bytes_[3]) {
        case 0xFF:
        case 0xFE:
        case 0xFC:
            BuildTextFields(entry);
            break;
        case 0xFD:
            AddFieldRow(treeView_, &entry, this, bytes_, kReserved3);
            BuildRangeLimits(entry);
            break;
        case 0xFB:
            BuildColorPoint(entry);
            break;
        case 0xFA:
            BuildStandardTimings(entry);
            break;
        default:
            AddFieldRow(treeView_, &entry, this, bytes_, kReserved3);
            break;
    }
}

ECVariant DisplayDescriptor::DecodeType(int32_t, uint8_t* d, EntryInfo& info)
{
    info.Suffix.clear();
    if (IsDetailedTiming(d))
        return ECVariant::OfText("Detailed Timing Descriptor");
    const uint8_t tag = d[3];
    if (NeedsRevision4(tag) && revision_ < 4)
        info.Suffix = " [Not valid in this block]";
    for (const TagName& t : kTagNames)
        if (t.Tag == tag)
            return ECVariant::OfText(t.Name);
    if (tag <= 0x0F)
        return ECVariant::OfText("Manufacturer specific [Not supported]");
    return ECVariant::OfText("Undefined [RESERVED]");
}

void DisplayDescriptor::EncodeType(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    std::memset(d, 0, 18);
    const int item = value.Int;
    if (item >= 7 && item <= 9 && revision_ < 4)
        Message("Warning: This type is not valid for current version of parent block", EC_LEVEL_WARNING);
    if (item == 0)
        std::memcpy(d, kDefaultDtdImage, 18);
    else if (item == 5)
        std::memcpy(d, kColorPointImage, 18);
    else if (item == 6)
        std::memcpy(d, kStandardTimingImage, 18);
    else if (item >= 1 && item <= 10)
        d[3] = kItemTags[item];
}

ECVariant DisplayDescriptor::DecodeReservedByte(int32_t, uint8_t* d, EntryInfo&)
{
    if (d[0] == 0)
        return ECVariant::OfText("OK (0)");
    return ECVariant::OfText(ECFormat("BAD (%d", d[0]));
}

void DisplayDescriptor::EncodeReservedByte(int32_t, uint8_t* d, EntryInfo&, const ECVariant&)
{
    d[0] = 0;
}

// --- text descriptors -------------------------------------------------------

void DisplayDescriptor::BuildTextFields(ECEntry& type)
{
    const char* name = bytes_[3] == 0xFF   ? "Display product serial number"
                       : bytes_[3] == 0xFE ? "Alphanumeric data string"
                                           : "Display product name";
    AddFieldRow(treeView_, &type, this, bytes_, kReserved3);
    AddFieldRow(treeView_, &type, this, bytes_, kReserved5);
    AddFieldRow(treeView_, &type, this, bytes_,
                ECFieldRow{ECT_KIND_TEXT, name, 0, 0, "", "12 chars max.", Dec<&DD::DecodeText>, Enc<&DD::EncodeText>});
}

ECVariant DisplayDescriptor::DecodeText(int32_t, uint8_t* d, EntryInfo&)
{
    const uint8_t* text = d + 5;
    int k = 0;
    for (int i = 0; i < 13; ++i)
        if (text[i] == 0x0D || text[i] == 0x0A)
            k = i + 1;
    if (k >= 1)
        return TextOnly(ECBytesToText(text, static_cast<size_t>(k - 1)));
    // No line end at all (a block from elsewhere): all 13, without the padding.
    size_t n = 13;
    while (n > 0 && text[n - 1] == 0x20)
        --n;
    return TextOnly(ECBytesToText(text, n));
}

void DisplayDescriptor::EncodeText(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const std::string bytes = ECTextToBytes(value.Text);
    if (bytes.size() > 12) {
        Message("String too long - 12 characters MAX", EC_LEVEL_ERROR);
        return;
    }
    size_t i = 0;
    for (; i < bytes.size(); ++i)
        d[5 + i] = static_cast<uint8_t>(bytes[i]);
    d[5 + i++] = 0x0A;
    for (; i < 13; ++i)
        d[5 + i] = 0x20;
}

// --- colour point -----------------------------------------------------------

void DisplayDescriptor::BuildColorPoint(ECEntry& type)
{
    static const ECFieldRow rows[] = {
        kReserved3,
        kReserved5,
        {ECT_KIND_INTEGER, "White Point Index Number", 5, 1, "", "1 - 255", Dec<&DD::DecodeIndex>,
         Enc<&DD::EncodeIndex>},
        {ECT_KIND_REAL, "White point x-coord", 6, 0, "", "0.0000 - 1.0000", Dec<&DD::DecodeWhiteX>,
         Enc<&DD::EncodeWhiteX>},
        {ECT_KIND_REAL, "White point y-coord", 6, 0, "", "0.0000 - 1.0000", Dec<&DD::DecodeWhiteY>,
         Enc<&DD::EncodeWhiteY>},
        {ECT_KIND_REAL, "Gamma", 9, 0, "", "1.00 - 3.54", Dec<&DD::DecodeGamma>, Enc<&DD::EncodeGamma>},
        {ECT_KIND_COMPUTED, "RESERVED range", 0, 0, "", "", Dec<&DD::DecodePad>, Enc<&DD::EncodePad>},
    };
    for (const ECFieldRow& row : rows)
        AddFieldRow(treeView_, &type, this, bytes_, row);
    AddFieldRowWithRethink(
        treeView_, &type, this, bytes_,
        ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET, "Second White point definition", 0, 0,
                   "Defined\r\nUndefined", "", Dec<&DD::DecodeSecondWhite>, Enc<&DD::EncodeSecondWhite>},
        ECRethink::Bind<&DD::BuildSecondWhitePoint>(this));
}

void DisplayDescriptor::BuildSecondWhitePoint(ECEntry& entry)
{
    DeleteChilds(&entry);
    if (bytes_[10] == 0) {
        AddFieldRow(treeView_, &entry, this, bytes_,
                    ECFieldRow{ECT_KIND_COMPUTED, "Pt2 RESERVED", 0, 4, "", "", Dec<&DD::DecodeSecondReserved>,
                               Enc<&DD::EncodeSecondReserved>});
        return;
    }
    static const ECFieldRow rows[] = {
        {ECT_KIND_INTEGER, "White Point Index Number", 10, 2, "", "2 - 255", Dec<&DD::DecodeIndex>,
         Enc<&DD::EncodeIndex>},
        {ECT_KIND_REAL, "White point x-coord", 11, 0, "", "0.0000 - 1.0000", Dec<&DD::DecodeWhiteX>,
         Enc<&DD::EncodeWhiteX>},
        {ECT_KIND_REAL, "White point y-coord", 11, 0, "", "0.0000 - 1.0000", Dec<&DD::DecodeWhiteY>,
         Enc<&DD::EncodeWhiteY>},
        {ECT_KIND_REAL, "Gamma", 14, 0, "", "1.00 - 3.54", Dec<&DD::DecodeGamma>, Enc<&DD::EncodeGamma>},
    };
    for (const ECFieldRow& row : rows)
        AddFieldRow(treeView_, &entry, this, bytes_, row);
}

ECVariant DisplayDescriptor::DecodeIndex(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[0]);
}

void DisplayDescriptor::EncodeIndex(int32_t minimum, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < minimum || value.Int > 255) {
        Message(ECFormat("Out of range - Possible range %i - 255", minimum), EC_LEVEL_ERROR);
        return;
    }
    d[0] = static_cast<uint8_t>(value.Int);
}

// d points at the byte with the low bit pairs; the high bits follow it.
ECVariant DisplayDescriptor::DecodeWhiteX(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfReal(TenBitFraction(d[1] * 4u + ((d[0] >> 2) & 3u)));
}

ECVariant DisplayDescriptor::DecodeWhiteY(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfReal(TenBitFraction(d[2] * 4u + (d[0] & 3u)));
}

namespace {

// Ten bits of a coordinate from 0 to 1; values that round up to 1024 keep
// the largest the field can hold.
bool CoordinateBits(double x, unsigned& c)
{
    if (!(x >= 0.0 && x <= 1.0))
        return false;
    c = static_cast<unsigned>(x * 1024.0 + 0.5);
    if (c > 1023)
        c = 1023;
    return true;
}

}  // namespace

void DisplayDescriptor::EncodeWhiteX(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    unsigned c = 0;
    if (!CoordinateBits(value.Real, c)) {
        Message("Out of range - Possible range 0.000 - 1.000", EC_LEVEL_ERROR);
        return;
    }
    d[1] = static_cast<uint8_t>(c >> 2);
    d[0] = static_cast<uint8_t>((d[0] & ~0x0Cu) | ((c & 3u) << 2));
}

void DisplayDescriptor::EncodeWhiteY(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    unsigned c = 0;
    if (!CoordinateBits(value.Real, c)) {
        Message("Out of range - Possible range 0.000 - 1.000", EC_LEVEL_ERROR);
        return;
    }
    d[2] = static_cast<uint8_t>(c >> 2);
    d[0] = static_cast<uint8_t>((d[0] & ~0x03u) | (c & 3u));
}

ECVariant DisplayDescriptor::DecodeGamma(int32_t, uint8_t* d, EntryInfo& info)
{
    if (d[0] == 0xFF) {
        info.Prefix = "[Undefined]";
        return ECVariant::OfText("");
    }
    info.Prefix.clear();
    return ECVariant::OfReal(d[0] * 0.01 + 1);
}

void DisplayDescriptor::EncodeGamma(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const double b = std::trunc(value.Real * 100.0 - 99.5);
    if (!(b >= 0.0 && b <= 254.0)) {
        Message("Out of range - Possible range 1.00 - 3.54", EC_LEVEL_ERROR);
        return;
    }
    d[0] = static_cast<uint8_t>(b);
}

ECVariant DisplayDescriptor::DecodePad(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(d[15] == 0x0A && d[16] == 0x20 && d[17] == 0x20 ? "Good" : "Bad");
}

void DisplayDescriptor::EncodePad(int32_t, uint8_t* d, EntryInfo&, const ECVariant&)
{
    d[15] = 0x0A;
    d[16] = 0x20;
    d[17] = 0x20;
}

ECVariant DisplayDescriptor::DecodeSecondWhite(int32_t, uint8_t* d, EntryInfo& info)
{
    info.Prefix = d[10] == 1 ? "[Invalid white point index]" : "";
    return ECVariant::OfText(d[10] == 0 ? "Undefined" : "Defined");
}

void DisplayDescriptor::EncodeSecondWhite(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    d[10] = value.Int == 0 ? 2 : 0;
}

ECVariant DisplayDescriptor::DecodeSecondReserved(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(d[11] == 0 && d[12] == 0 && d[13] == 0 && d[14] == 0 ? "Good" : "Bad");
}

void DisplayDescriptor::EncodeSecondReserved(int32_t, uint8_t* d, EntryInfo&, const ECVariant&)
{
    std::memset(d + 11, 0, 4);
}

// --- standard timings -------------------------------------------------------

void DisplayDescriptor::BuildStandardTimings(ECEntry& type)
{
    AddFieldRow(treeView_, &type, this, bytes_, kReserved3);
    for (int i = 0; i < 6; ++i) {
        const std::string name = ECFormat("Timing %i", i + 9);
        AddFieldRowWithRethink(
            treeView_, &type, this, bytes_,
            ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS, name.c_str(), 5 + 2 * i, 0,
                       "Defined\r\nUndefined", "", Dec<&DD::DecodeTimingUse>, Enc<&DD::EncodeTimingUse>},
            ECRethink::Bind<&DD::BuildStandardTiming>(this));
    }
    AddFieldRow(treeView_, &type, this, bytes_, kReserved5);
    AddFieldRow(treeView_, &type, this, bytes_,
                ECFieldRow{ECT_KIND_COMPUTED, "RESERVED Byte 17", 0, 0, "", "", Dec<&DD::DecodeByte17>,
                           Enc<&DD::EncodeByte17>});
}

void DisplayDescriptor::BuildStandardTiming(ECEntry& entry)
{
    DeleteChilds(&entry);
    uint8_t* b = entry.GetData();
    if (standard_timing_field::IsUnused(b))
        return;
    const int offset = static_cast<int>(b - bytes_);
    const ECFieldRow rows[] = {
        {ECT_KIND_INTEGER, "X-Resolution", offset, 0, "", standard_timing_field::kXHint, Dec<&DD::DecodeXResolution>,
         Enc<&DD::EncodeXResolution>},
        {ECT_KIND_INTEGER | ECT_READ_ONLY, "Y-Resolution", offset, 0, "", "Determined with aspect ratio",
         Dec<&DD::DecodeYResolution>, nullptr},
        {ECT_KIND_SELECTION, "Aspect ratio", offset + 1, 0, standard_timing_field::kAspectList, "",
         Dec<&DD::DecodeAspect>, Enc<&DD::EncodeAspect>},
        {ECT_KIND_INTEGER, "Refresh rate", offset + 1, 0, "", standard_timing_field::kRefreshHint,
         Dec<&DD::DecodeRefresh>, Enc<&DD::EncodeRefresh>},
    };
    for (const ECFieldRow& row : rows)
        AddFieldRow(treeView_, &entry, this, bytes_, row);
}

ECVariant DisplayDescriptor::DecodeTimingUse(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(d[0] == 0x01 && d[1] == 0x01 ? "Undefined" : "Defined");
}

void DisplayDescriptor::EncodeTimingUse(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int == 1) {
        d[0] = 0x01;
        d[1] = 0x01;
    } else {
        d[0] = 0xA9;
        d[1] = 0x40;
    }
}

ECVariant DisplayDescriptor::DecodeByte17(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(d[17] == 0x0A ? "Good" : "Bad");
}

void DisplayDescriptor::EncodeByte17(int32_t, uint8_t* d, EntryInfo&, const ECVariant&)
{
    d[17] = 0x0A;
}

ECVariant DisplayDescriptor::DecodeXResolution(int32_t, uint8_t* d, EntryInfo& info)
{
    return standard_timing_field::DecodeX(d, info);
}

void DisplayDescriptor::EncodeXResolution(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    standard_timing_field::EncodeX(*this, d, value);
}

ECVariant DisplayDescriptor::DecodeYResolution(int32_t, uint8_t* d, EntryInfo&)
{
    return standard_timing_field::DecodeY(d);
}

ECVariant DisplayDescriptor::DecodeAspect(int32_t, uint8_t* d, EntryInfo&)
{
    return standard_timing_field::DecodeAspect(d);
}

void DisplayDescriptor::EncodeAspect(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    standard_timing_field::EncodeAspect(d, value);
}

ECVariant DisplayDescriptor::DecodeRefresh(int32_t, uint8_t* d, EntryInfo&)
{
    return standard_timing_field::DecodeRefresh(d);
}

void DisplayDescriptor::EncodeRefresh(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    standard_timing_field::EncodeRefresh(*this, d, value);
}
