// Fields of a display range limits descriptor (tag FDh).
#include "edid/blocks/DisplayDescriptor.h"
#include "edid/core/ECFieldRow.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <cmath>
#include <cstring>

namespace {

using DD = DisplayDescriptor;
template <auto M>
constexpr ECDecoder::Code Dec = ECDecoder::MethodCode<M, DD>();
template <auto M>
constexpr ECEncoder::Code Enc = ECEncoder::MethodCode<M, DD>();
constexpr ECDecoder::Code kDecodeBit = ECDecoder::FunctionCode<&DecodeBit>();
constexpr ECEncoder::Code kEncodeBit = ECEncoder::FunctionCode<&EncodeBit>();

constexpr const char* kOffsetList = "No Offsets\r\nMax Rate +255Hz\r\nMax Rate +255Hz, Min Rate + 255Hz\r\n";
const char* const kOffsetTexts[4] = {"No Offsets", "No Offsets [Invalid]", "Max Rate +255Hz",
                                     "Max Rate +255Hz, Min Rate + 255Hz"};
constexpr uint8_t kOffsetCodes[3] = {0x0, 0x2, 0x3};
const char* const kRateNames[4] = {"Minimum vertical rate", "Maximum vertical rate", "Minimum horizontal rate",
                                   "Maximum horizontal rate"};
constexpr uint8_t kPad[7] = {0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
constexpr uint8_t kSupportCodes[4] = {0x00, 0x01, 0x02, 0x04};
const char* const kSupportTexts[4] = {"Default GTF Supported", "Range limits only", "Secondary GTF supported",
                                      "CVT supported"};
const char* const kAspects[5] = {"4:3 AR", "16:9 AR", "16:10 AR", "5:4 AR", "15:9 AR"};

// Rate I (0 min V, 1 max V, 2 min H, 3 max H) is in offset mode.
bool OffsetMode(int i, uint8_t b4)
{
    const unsigned code = (i < 2 ? b4 : b4 >> 2) & 3u;
    return (i % 2 == 0) ? code == 3 : code >= 2;
}

}  // namespace

void DisplayDescriptor::BuildRangeLimits(ECEntry& type)
{
    ECEntry* vOffsets = AddFieldRow(treeView_, &type, this, bytes_,
                                    ECFieldRow{ECT_KIND_SELECTION, "Vertical range limit offsets", 0, 0, kOffsetList,
                                               "", Dec<&DD::DecodeOffsets<0>>, Enc<&DD::EncodeOffsets<0>>});
    ECEntry* hOffsets = AddFieldRow(treeView_, &type, this, bytes_,
                                    ECFieldRow{ECT_KIND_SELECTION, "Horizontal range limit offsets", 0, 0, kOffsetList,
                                               "", Dec<&DD::DecodeOffsets<2>>, Enc<&DD::EncodeOffsets<2>>});
    const ECFieldRow rates[4] = {
        {ECT_KIND_INTEGER | ECT_COMPARE_CACHED, kRateNames[0], 0, 0, "", "", Dec<&DD::DecodeRate<0>>,
         Enc<&DD::EncodeRate<0>>},
        {ECT_KIND_INTEGER | ECT_COMPARE_CACHED, kRateNames[1], 0, 0, "", "", Dec<&DD::DecodeRate<1>>,
         Enc<&DD::EncodeRate<1>>},
        {ECT_KIND_INTEGER | ECT_COMPARE_CACHED, kRateNames[2], 0, 0, "", "", Dec<&DD::DecodeRate<2>>,
         Enc<&DD::EncodeRate<2>>},
        {ECT_KIND_INTEGER | ECT_COMPARE_CACHED, kRateNames[3], 0, 0, "", "", Dec<&DD::DecodeRate<3>>,
         Enc<&DD::EncodeRate<3>>},
    };
    for (int i = 0; i < 4; ++i) {
        ECEntry* rate = AddFieldRow(treeView_, &type, this, bytes_, rates[i]);
        rate->AddDependency((i < 2 ? vOffsets : hOffsets)->GetPath());
    }
    AddFieldRow(treeView_, &type, this, bytes_,
                ECFieldRow{ECT_KIND_INTEGER, "Maximum pixel clock", 0, 0, "", "10 - 2550MHz", Dec<&DD::DecodeMaxClock>,
                           Enc<&DD::EncodeMaxClock>});
    AddFieldRowWithRethink(treeView_, &type, this, bytes_,
                           ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET, "Video Timing support", 0, 0,
                                      "Default GTF Supported\r\nRange limits only\r\nSecondary GTF supported\r\nCVT "
                                      "supported",
                                      "", Dec<&DD::DecodeTimingSupport>, Enc<&DD::EncodeTimingSupport>},
                           ECRethink::Bind<&DD::BuildTimingSupport>(this));
}

void DisplayDescriptor::BuildTimingSupport(ECEntry& entry)
{
    DeleteChilds(&entry);
    const uint8_t support = bytes_[10];
    if (support == 0x00 || support == 0x01) {
        AddFieldRow(treeView_, &entry, this, bytes_,
                    ECFieldRow{ECT_KIND_COMPUTED, "RESERVED range", 0, 0, "", "", Dec<&DD::DecodeRangePad>,
                               Enc<&DD::EncodeRangePad>});
    } else if (support == 0x02) {
        const ECFieldRow rows[] = {
            {ECT_KIND_COMPUTED, "RESERVED Byte 11", 11, 0, "", "", Dec<&DD::DecodeReservedByte>,
             Enc<&DD::EncodeReservedByte>},
            {ECT_KIND_INTEGER, "Start break frequency", 0, 0, "", "0 - 510kHz", Dec<&DD::DecodeBreakFrequency>,
             Enc<&DD::EncodeBreakFrequency>},
            {ECT_KIND_REAL, "Curve var. C", 0, 0, "%.1f", "0.0 - 127.5, 0.5 resolution", Dec<&DD::DecodeHalfStep<13>>,
             Enc<&DD::EncodeHalfStep<13>>},
            {ECT_KIND_INTEGER, "Curve var. M", 0, 0, "", "0 - 65535", Dec<&DD::DecodeCurveM>, Enc<&DD::EncodeCurveM>},
            {ECT_KIND_INTEGER, "Curve var. C", 0, 0, "", "0 - 255", Dec<&DD::DecodeCurveK>, Enc<&DD::EncodeCurveK>},
            {ECT_KIND_REAL, "Curve var. J", 0, 0, "%.1f", "0.0 - 127.5, 0.5 resolution", Dec<&DD::DecodeHalfStep<17>>,
             Enc<&DD::EncodeHalfStep<17>>},
        };
        for (const ECFieldRow& row : rows)
            AddFieldRow(treeView_, &entry, this, bytes_, row);
    } else if (support == 0x04) {
        const ECFieldRow rows[] = {
            {ECT_KIND_TEXT, "CVT Version", 0, 0, "", "1.0 -> 15.15", Dec<&DD::DecodeCvtVersion>,
             Enc<&DD::EncodeCvtVersion>},
            {ECT_KIND_REAL, "Max pixel clock, HI-res", 0, 0, "%.2f", "10 - 2550 MHz, 0.25MHz resolution",
             Dec<&DD::DecodeHiResClock>, Enc<&DD::EncodeHiResClock>},
            {ECT_KIND_INTEGER, "Maximum active pixels, horizontal", 0, 0, "", "0=Unlimited", Dec<&DD::DecodeMaxActive>,
             Enc<&DD::EncodeMaxActive>},
            {ECT_KIND_BIT, "4:3 AR", 14, 7, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "16:9 AR", 14, 6, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "16:10 AR", 14, 5, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "5:4 AR", 14, 4, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "15:9 AR", 14, 3, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_SELECTION, "Preferred Aspect", 0, 0, "4:3 AR\r\n16:9 AR\r\n16:10 AR\r\n5:4 AR\r\n15:9 AR", "",
             Dec<&DD::DecodePreferredAspect>, Enc<&DD::EncodePreferredAspect>},
            {ECT_KIND_BIT, "Reduced CVT Blanking", 15, 4, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "Standard CVT Blanking", 15, 3, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "H-Shrink", 16, 7, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "H-Stretch", 16, 6, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "V-Shrink", 16, 5, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "V-Stretch", 16, 4, " Supported", "", kDecodeBit, kEncodeBit},
            {ECT_KIND_INTEGER, "Preferred refresh rate", 0, 0, "", "", Dec<&DD::DecodePreferredRefresh>,
             Enc<&DD::EncodePreferredRefresh>},
        };
        for (const ECFieldRow& row : rows)
            AddFieldRow(treeView_, &entry, this, bytes_, row);
    }
}

template <int Shift>
ECVariant DisplayDescriptor::DecodeOffsets(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(kOffsetTexts[(d[4] >> Shift) & 3]);
}

template <int Shift>
void DisplayDescriptor::EncodeOffsets(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const unsigned code = (value.Int >= 0 && value.Int <= 2) ? kOffsetCodes[value.Int] : 0u;
    const unsigned keep = Shift == 0 ? 0x0Cu : 0x03u;
    d[4] = static_cast<uint8_t>((d[4] & keep) | (code << Shift));
}

template <int I>
ECVariant DisplayDescriptor::DecodeRate(int32_t, uint8_t* d, EntryInfo& info)
{
    const uint8_t b = d[5 + I];
    ECVariant v;
    if (OffsetMode(I, d[4])) {
        info.Hint = "256 - 510Hz";
        v = ECVariant::OfInt(b + 255);
    } else {
        info.Hint = "1 - 255Hz";
        v = ECVariant::OfInt(b);
    }
    info.Prefix = b == 0 ? "[RESERVED VALUE USED] " : "";
    return v;
}

template <int I>
void DisplayDescriptor::EncodeRate(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const int v = value.Int;
    if (OffsetMode(I, d[4])) {
        if (v < 256 || v > 510) {
            Message("Out of range - Possible range 256 - 510Hz", EC_LEVEL_ERROR);
            return;
        }
        d[5 + I] = static_cast<uint8_t>(v - 255);
        return;
    }
    if (v < 1 || v > 255) {
        Message("Out of range - Possible range 1 - 255Hz", EC_LEVEL_ERROR);
        return;
    }
    d[5 + I] = static_cast<uint8_t>(v);
}

ECVariant DisplayDescriptor::DecodeMaxClock(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[9] * 10);
}

void DisplayDescriptor::EncodeMaxClock(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const int v = value.Int;
    if (v < 10 || v > 2550) {
        Message("Out of range - Possible range 10 - 2550 MHz", EC_LEVEL_ERROR);
        return;
    }
    if (v % 10 != 0)
        Message("Warning - Resolution is 10 MHz; Entered value is rounded up.", EC_LEVEL_WARNING);
    d[9] = static_cast<uint8_t>((v + 9) / 10);
}

ECVariant DisplayDescriptor::DecodeTimingSupport(int32_t, uint8_t* d, EntryInfo&)
{
    for (int i = 0; i < 4; ++i)
        if (d[10] == kSupportCodes[i])
            return ECVariant::OfText(kSupportTexts[i]);
    return ECVariant::OfText("[RESERVED]");
}

void DisplayDescriptor::EncodeTimingSupport(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int >= 0 && value.Int <= 3)
        d[10] = kSupportCodes[value.Int];
}

ECVariant DisplayDescriptor::DecodeRangePad(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(std::memcmp(d + 11, kPad, 7) == 0 ? "OK" : "BAD");
}

void DisplayDescriptor::EncodeRangePad(int32_t, uint8_t* d, EntryInfo&, const ECVariant&)
{
    std::memcpy(d + 11, kPad, 7);
}

ECVariant DisplayDescriptor::DecodeBreakFrequency(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[12] * 2);
}

void DisplayDescriptor::EncodeBreakFrequency(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const int v = value.Int;
    if (v < 0 || v > 510) {
        Message("Out of range - Possible range 0 - 510kHz", EC_LEVEL_ERROR);
        return;
    }
    if (v % 2 != 0)
        Message("Warning - Resolution is 2 kHz, Rounding.", EC_LEVEL_WARNING);
    d[12] = static_cast<uint8_t>((v + 1) / 2);
}

template <int Byte>
ECVariant DisplayDescriptor::DecodeHalfStep(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfReal(d[Byte] * 0.5);
}

template <int Byte>
void DisplayDescriptor::EncodeHalfStep(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const double x = value.Real;
    if (!(x >= 0.0 && x <= 127.5)) {
        Message("Out of range - Possible range 0.0 - 127.5", EC_LEVEL_ERROR);
        return;
    }
    d[Byte] = static_cast<uint8_t>(static_cast<int>((x + 0.25) * 2.0));
}

ECVariant DisplayDescriptor::DecodeCurveM(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[14] + d[15] * 256);
}

void DisplayDescriptor::EncodeCurveM(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 65535) {
        Message("Out of range - Possible range 0 - 65535", EC_LEVEL_ERROR);
        return;
    }
    d[14] = static_cast<uint8_t>(value.Int & 0xFF);
    d[15] = static_cast<uint8_t>(value.Int >> 8);
}

ECVariant DisplayDescriptor::DecodeCurveK(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[16]);
}

void DisplayDescriptor::EncodeCurveK(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 255) {
        Message("Out of range - Possible range 0 - 255", EC_LEVEL_ERROR);
        return;
    }
    d[16] = static_cast<uint8_t>(value.Int);
}

ECVariant DisplayDescriptor::DecodeCvtVersion(int32_t, uint8_t* d, EntryInfo&)
{
    ECVariant v;
    v.Text = ECFormat("%d.%d", d[11] >> 4, d[11] & 0x0F);
    return v;
}

void DisplayDescriptor::EncodeCvtVersion(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const std::string& t = value.Text;
    const size_t dot = t.find('.');
    const int major = ECLeadingInt(dot == std::string::npos ? t : t.substr(0, dot));
    const int minor = dot == std::string::npos ? 0 : ECLeadingInt(t.substr(dot + 1));
    if (major < 0 || major > 15) {
        Message("Major version number out of range - Possible range 0 - 15", EC_LEVEL_ERROR);
        return;
    }
    if (minor < 0 || minor > 15) {
        Message("Minor version number out of range - Possible range 0 - 15", EC_LEVEL_ERROR);
        return;
    }
    d[11] = static_cast<uint8_t>(major * 16 + minor);
}

ECVariant DisplayDescriptor::DecodeHiResClock(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfReal(d[9] * 10 - (d[12] >> 2) * 0.25);
}

void DisplayDescriptor::EncodeHiResClock(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const double x = value.Real;
    if (!(x >= 10.0 && x <= 2550.0)) {
        Message("Out of range - Possible range 10 - 2550 MHz", EC_LEVEL_ERROR);
        return;
    }
    const double c = std::ceil(x / 10.0);
    d[9] = static_cast<uint8_t>(c);
    const unsigned quarters = static_cast<unsigned>((c * 10.0 - x) * 4.0) & 0x3Fu;
    d[12] = static_cast<uint8_t>((d[12] & 0x03) | (quarters << 2));
}

ECVariant DisplayDescriptor::DecodeMaxActive(int32_t, uint8_t* d, EntryInfo& info)
{
    const int v = ((d[12] & 0x03) * 256 + d[13]) * 8;
    info.Suffix = v == 0 ? " (Unlimited)" : "";
    return ECVariant::OfInt(v);
}

void DisplayDescriptor::EncodeMaxActive(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const int v = value.Int;
    if (v < 0 || v > 8184) {
        Message("Out of range - Possible range 0 - 8184", EC_LEVEL_ERROR);
        return;
    }
    if (v % 8 != 0)
        Message("Warning - Resolution is 8 Pixels; rounded to nearest division of 8.", EC_LEVEL_WARNING);
    const unsigned w = static_cast<unsigned>(v + 4) >> 3;
    d[13] = static_cast<uint8_t>(w & 0xFF);
    d[12] = static_cast<uint8_t>((d[12] & 0xFC) | ((w >> 8) & 0x03));
}

ECVariant DisplayDescriptor::DecodePreferredAspect(int32_t, uint8_t* d, EntryInfo&)
{
    if (d[15] >= 0xA0)
        return ECVariant::OfText("[RESERVED]");
    return ECVariant::OfText(kAspects[d[15] >> 5]);
}

void DisplayDescriptor::EncodePreferredAspect(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    d[15] = static_cast<uint8_t>((d[15] & 0x1F) | ((static_cast<unsigned>(value.Int) & 7u) << 5));
}

ECVariant DisplayDescriptor::DecodePreferredRefresh(int32_t, uint8_t* d, EntryInfo& info)
{
    info.Prefix = d[17] == 0 ? "[Invalid value]" : "";
    return ECVariant::OfInt(d[17]);
}

void DisplayDescriptor::EncodePreferredRefresh(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 1 || value.Int > 255) {
        Message("Out of range - Possible range 1 - 255Hz", EC_LEVEL_ERROR);
        return;
    }
    d[17] = static_cast<uint8_t>(value.Int);
}
