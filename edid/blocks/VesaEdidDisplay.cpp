// The base block's basic display parameters and features (bytes 20 to 24).
#include "edid/core/ECFieldRow.h"
#include "edid/blocks/VesaEdid.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <cmath>
#include <string>

namespace {

using VE = VESA_EDID;
// Turn a member function into the codec's closure code at compile time, so a row names its closure
// as Dec<&VE::DecodeGamma>.
template <auto M>
constexpr ECDecoder::Code Dec = ECDecoder::MethodCode<M, VE>();
template <auto M>
constexpr ECEncoder::Code Enc = ECEncoder::MethodCode<M, VE>();
// Generic bit closures. Rows using them give the byte offset and the bit number as their third and
// fourth values, for example 24 and 7 for Standby mode.
constexpr ECDecoder::Code kDecodeBit = ECDecoder::FunctionCode<&DecodeBit>();
constexpr ECEncoder::Code kEncodeBit = ECEncoder::FunctionCode<&EncodeBit>();

// Indexed by bits 5 and 6 of byte 20, in the same order as the analog Signal Level Standard list,
// so the selected index is what EncodeSignalLevel writes.
const char* const kSignalLevels[4] = {"0.700 : 0.300 : 1.000 V p-p", "0.714 : 0.286 : 1.000 V p-p",
                                      "1.000 : 0.400 : 1.400 V p-p", "0.700 : 0.000 : 0.700 V p-p"};
// Indexed by bits 4 to 6 of byte 20. The Color Bit Depth list holds only the first seven names, so
// index 7 can be decoded but not selected.
const char* const kColorDepths[8] = {"Undefined",
                                     "6 Bits per Primary color",
                                     "8 Bits per Primary color",
                                     "10 Bits per Primary color",
                                     "12 Bits per Primary color",
                                     "14 Bits per Primary color",
                                     "16 Bits per Primary color",
                                     "Reserved [Invalid value]"};
const char* const kInterfaces[6] = {"Undefined",        "DVI Supported",  "HDMI-a Supported",
                                    "HDMI-b Supported", "MDDI Supported", "DisplayPort Supported"};
// Both this table and kColorEncodings read bits 3 and 4 of byte 24, and bit 7 of byte 20 decides
// which one applies. The CRLF lists below keep the same order, because the encoder writes the
// selected index.
const char* const kColorTypes[4] = {"Monochrome", "RGB Color display", "Non-RGB color display",
                                    "Color type unspecified"};
const char* const kColorEncodings[4] = {"RGB 4:4:4", "RGB 4:4:4 + yCrCb 4:4:4", "RGB 4:4:4 + yCrCb 4:2:2",
                                        "RGB 4:4:4 + yCrCb 4:4:4 + yCrCb 4:2:2"};
constexpr const char* kColorTypeList =
    "Monochrome\r\nRGB Color display\r\nNon-RGB color display\r\nColor type unspecified";
constexpr const char* kColorEncodingList =
    "RGB 4:4:4\r\nRGB 4:4:4 + yCrCb 4:4:4\r\nRGB 4:4:4 + yCrCb "
    "4:2:2\r\nRGB 4:4:4 + yCrCb 4:4:4 + yCrCb 4:2:2";

// A stored aspect byte with its name in each orientation. The byte holds ratio × 100 − 99: 16:9 is
// 1.78, giving 79, and 4:3 gives 133 − 99 = 34.
struct NamedRatio {
    uint8_t Value;
    const char* Landscape;
    const char* Portrait;
};
constexpr NamedRatio kNamedRatios[] = {
    {26, "5:4", "4:5"}, {34, "4:3", "3:4"}, {61, "16:10", "10:16"}, {79, "16:9", "9:16"}};

// Replaces only the masked bits, and masks the shifted value too, so stray high bits are dropped.
// For example, 0xA0 with mask 0x60, shift 5 and value 2 gives 0x80 | 0x40 = 0xC0.
void SetBits(uint8_t& byte, unsigned mask, unsigned shift, unsigned value)
{
    byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

}  // namespace

// Adds the rows for bytes 20 to 24 under parent; r is the revision. Revision 4 adds the aspect
// ratio choice, relabels the color row by signal type and gives bit 0 of byte 24 another meaning.
void VESA_EDID::BuildDisplayParameters(ECEntry& parent, int r)
{
    // The fourth row value here is r, not a bit number. BuildSignalInterface reads it back with
    // GetParam.
    AddFieldRowWithRethink(
        treeView_, &parent, this, b_,
        ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS, "Video Signal Interface", 0, r,
                   "Analog video signal interface\r\nDigital video signal interface", "",
                   Dec<&VE::DecodeSignalInterface>, Enc<&VE::EncodeSignalInterface>},
        ECRethink::Bind<&VE::BuildSignalInterface>(this));
    // Each list index is a case of EncodeScreenSizeMode. Before revision 4 only Undefined and
    // Screen Size are offered, and DecodeScreenSizeMode shows a single nonzero byte as Undefined.
    AddFieldRowWithRethink(treeView_, &parent, this, b_,
                           ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                                      r == 4 ? "Screen size or Aspect ratio" : "Screen size", 0, r,
                                      r == 4 ? "Undefined\r\nScreen Size\r\nAspect ratio" : "Undefined\r\nScreen Size",
                                      "", Dec<&VE::DecodeScreenSizeMode>, Enc<&VE::EncodeScreenSizeMode>},
                           ECRethink::Bind<&VE::BuildScreenSize>(this));
    // A read-only group with no closures that only parents the gamma row and the byte 24 feature
    // bits.
    ECEntry* features = AddFieldRow(treeView_, &parent, this, b_,
                                    ECFieldRow{ECT_KIND_GROUP | ECT_READ_ONLY | ECT_SHOW_DETAILS, "Feature Support", 0,
                                               0, "", "", nullptr, nullptr});
    const ECFieldRow featureRows[] = {
        {ECT_KIND_REAL, "Display Transfer characteristics (Gamma)", 0, 0, "", "1.00 - 3.54", Dec<&VE::DecodeGamma>,
         Enc<&VE::EncodeGamma>},
        {ECT_KIND_BIT, "Standby mode", 24, 7, " supported", "", kDecodeBit, kEncodeBit},
        {ECT_KIND_BIT, "Suspend mode", 24, 6, " supported", "", kDecodeBit, kEncodeBit},
        {ECT_KIND_BIT, "Active Off / Very low power", 24, 5, " supported", "", kDecodeBit, kEncodeBit},
    };
    for (const ECFieldRow& row : featureRows)
        AddFieldRow(treeView_, features, this, b_, row);
    // This row starts with no name or list. DecodeColorFormat sets both on each decode from bit 7
    // of byte 20, so the row relabels itself when the signal interface changes.
    if (r == 4)
        AddFieldRow(
            treeView_, &parent, this, b_,
            ECFieldRow{ECT_KIND_SELECTION, "", 0, 0, "", "", Dec<&VE::DecodeColorFormat>, Enc<&VE::EncodeColorType>});
    else
        AddFieldRow(treeView_, &parent, this, b_,
                    ECFieldRow{ECT_KIND_SELECTION, "Display Color Type", 0, 0, kColorTypeList, "",
                               Dec<&VE::DecodeColorType>, Enc<&VE::EncodeColorType>});
    AddFieldRow(treeView_, features, this, b_,
                ECFieldRow{ECT_KIND_BIT, "sRGB is the default color space", 24, 2, "", "", kDecodeBit, kEncodeBit});
    AddFieldRow(treeView_, features, this, b_,
                ECFieldRow{ECT_KIND_BIT, "Preferred timing includes native pixel format and refresh rates", 24, 1, "",
                           "", kDecodeBit, kEncodeBit});
    if (r == 4)
        AddFieldRow(treeView_, features, this, b_,
                    ECFieldRow{ECT_KIND_BIT, "Display is continuous frequency", 24, 0, "", "", kDecodeBit, kEncodeBit});
    else
        AddFieldRow(treeView_, features, this, b_,
                    ECFieldRow{ECT_KIND_BIT, "Default GTF", 24, 0, " supported", "", kDecodeBit, kEncodeBit});
}

// Clears the row's children, then grows one of three sets from bit 7 of byte 20: analog level and
// sync rows, revision 4 depth and interface choices, or the older digital DFP bit with reserved
// bits. Clearing first keeps repeated rethinks from stacking rows.
void VESA_EDID::BuildSignalInterface(ECEntry& entry)
{
    DeleteChilds(&entry);
    const int r = entry.GetParam();
    if (!(b_[20] & 0x80)) {
        const ECFieldRow rows[] = {
            {ECT_KIND_SELECTION, "Signal Level Standard", 0, 0,
             "0.700 : 0.300 : 1.000 V p-p\r\n0.714 : 0.286 : 1.000 V p-p\r\n1.000 : 0.400 : 1.400 V p-p\r\n0.700 : "
             "0.000 : 0.700 V p-p",
             "", Dec<&VE::DecodeSignalLevel>, Enc<&VE::EncodeSignalLevel>},
            {ECT_KIND_SELECTION, "Video Setup", 0, 0, "Blank Level = Black Level\r\nBlank-to-Black setup or pedestal",
             "", Dec<&VE::DecodeVideoSetup>, Enc<&VE::EncodeVideoSetup>},
            {ECT_KIND_BIT, "Separate sync H & V", 20, 3, " supported", "Yes / No", kDecodeBit, kEncodeBit},
            {ECT_KIND_BIT, "Composite Sync Signal on Horizontal", 20, 2, " supported", "Yes / No", kDecodeBit,
             kEncodeBit},
            {ECT_KIND_BIT, "Composite Sync Signal on Green video", 20, 1, " supported", "Yes / No", kDecodeBit,
             kEncodeBit},
            {ECT_KIND_BIT, "Serration on the Vertical Sync", 20, 0, " supported", "Yes / No", kDecodeBit, kEncodeBit},
        };
        for (const ECFieldRow& row : rows)
            AddFieldRow(treeView_, &entry, this, b_, row);
        return;
    }
    if (r == 4) {
        const ECFieldRow rows[] = {
            {ECT_KIND_SELECTION, "Color Bit Depth", 0, 0,
             "Undefined\r\n6 Bits per Primary color\r\n8 Bits per Primary color\r\n10 Bits per Primary "
             "color\r\n12 Bits per Primary color\r\n14 Bits per Primary color\r\n16 Bits per Primary color\r\n",
             "6 - 16", Dec<&VE::DecodeColorDepth>, Enc<&VE::EncodeColorDepth>},
            {ECT_KIND_SELECTION, "Digital video interface", 0, 0,
             "Undefined\r\nDVI Supported\r\nHDMI-a Supported\r\nHDMI-b Supported\r\nMDDI Supported\r\nDisplayPort "
             "Supported",
             "", Dec<&VE::DecodeDigitalInterface>, Enc<&VE::EncodeDigitalInterface>},
        };
        for (const ECFieldRow& row : rows)
            AddFieldRow(treeView_, &entry, this, b_, row);
        return;
    }
    // In the Reserved bits row the fourth value is 0x7E, a mask over bits 1 to 6 of byte 20, not a
    // bit number.
    AddFieldRow(treeView_, &entry, this, b_,
                ECFieldRow{ECT_KIND_BIT, "VESA DFP 1.x", 20, 0, " compatible", "", kDecodeBit, kEncodeBit});
    AddFieldRow(
        treeView_, &entry, this, b_,
        ECFieldRow{ECT_KIND_COMPUTED, "Reserved bits", 20, 0x7E, "", "", ECDecoder::FunctionCode<&DecodeReservedBits>(),
                   ECEncoder::FunctionCode<&EncodeClearBits>()});
}

// Chooses rows from bytes 21 and 22. Both zero grows nothing, both nonzero grows two centimetre
// rows, and exactly one nonzero grows an aspect ratio row. The offsets 21 and 22 make the cm
// closures see their byte as d[0].
void VESA_EDID::BuildScreenSize(ECEntry& entry)
{
    DeleteChilds(&entry);
    if (b_[21] == 0 && b_[22] == 0)
        return;
    if (b_[21] != 0 && b_[22] != 0) {
        for (int byte : {21, 22}) {
            ECEntry* e =
                AddFieldRow(treeView_, &entry, this, b_,
                            ECFieldRow{ECT_KIND_INTEGER, byte == 21 ? "Horizontal screen size" : "Vertical screen size",
                                       byte, 0, "", "1-255 cm", Dec<&VE::DecodeScreenCm>, Enc<&VE::EncodeScreenCm>});
            e->GetInfo().Suffix = " cm";
        }
        return;
    }
    AddFieldRow(treeView_, &entry, this, b_,
                ECFieldRow{ECT_KIND_TEXT, "Aspect Ratio", 0, 0, "", "1:1 - 1:3.54 OR 1:1 - 3.54:1",
                           Dec<&VE::DecodeAspectRatio>, Enc<&VE::EncodeAspectRatio>});
}

ECVariant VESA_EDID::DecodeSignalInterface(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText((d[20] & 0x80) ? "Digital video signal interface" : "Analog video signal interface");
}

// Rewrites all of byte 20, not just bit 7, clearing the child fields before the rethink regrows
// them. In revision 4, 0xA0 decodes as depth (0xA0 >> 4) & 7 = 2, 8 bits per primary, with
// interface Undefined.
void VESA_EDID::EncodeSignalInterface(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    d[20] = value.Int != 0 ? 0xA0 : 0x00;
}

ECVariant VESA_EDID::DecodeSignalLevel(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(kSignalLevels[(d[20] >> 5) & 3]);
}

void VESA_EDID::EncodeSignalLevel(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    SetBits(d[20], 0x60, 5, static_cast<unsigned>(value.Int) & 3u);
}

ECVariant VESA_EDID::DecodeVideoSetup(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText((d[20] & 0x10) ? "Blank-to-Black setup or pedestal" : "Blank Level = Black Level");
}

void VESA_EDID::EncodeVideoSetup(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    SetBits(d[20], 0x10, 4, static_cast<unsigned>(value.Int) & 1u);
}

ECVariant VESA_EDID::DecodeColorDepth(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(kColorDepths[(d[20] >> 4) & 7]);
}

void VESA_EDID::EncodeColorDepth(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    // -1 comes with no option chosen. The message is shown and byte 20 stays unchanged.
    if (value.Int == -1) {
        Message("Please, select an option", EC_LEVEL_ERROR);
        return;
    }
    SetBits(d[20], 0x70, 4, static_cast<unsigned>(value.Int) & 7u);
}

ECVariant VESA_EDID::DecodeDigitalInterface(int32_t, uint8_t* d, EntryInfo&)
{
    const unsigned i = d[20] & 0x0F;
    return ECVariant::OfText(i < 6 ? kInterfaces[i] : "Reserved [Invalid value]");
}

void VESA_EDID::EncodeDigitalInterface(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int == -1) {
        Message("Please, select an option", EC_LEVEL_ERROR);
        return;
    }
    SetBits(d[20], 0x0F, 0, static_cast<unsigned>(value.Int) & 0x0Fu);
}

// The mode is not stored anywhere; it is read from which of bytes 21 and 22 are zero.
ECVariant VESA_EDID::DecodeScreenSizeMode(int32_t r, uint8_t* d, EntryInfo&)
{
    if (d[21] == 0 && d[22] == 0)
        return ECVariant::OfText("Undefined");
    if (d[21] != 0 && d[22] != 0)
        return ECVariant::OfText("Screen Size");
    return ECVariant::OfText(r == 4 ? "Aspect ratio" : "Undefined");
}

void VESA_EDID::EncodeScreenSizeMode(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    // Writes starting bytes for the following rethink. Screen Size sets 0x2E and 0x25, which is 46
    // by 37 cm. Aspect ratio sets byte 21 to 79, the landscape 16:9 entry, and clears byte 22.
    // Other values change nothing.
    switch (value.Int) {
        case 0:
            d[21] = 0x00;
            d[22] = 0x00;
            break;
        case 1:
            d[21] = 0x2E;
            d[22] = 0x25;
            break;
        case 2:
            d[21] = 0x4F;
            d[22] = 0x00;
            break;
        default:
            break;
    }
}

ECVariant VESA_EDID::DecodeScreenCm(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[0]);
}

void VESA_EDID::EncodeScreenCm(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    // Zero is refused because a zero byte would make DecodeScreenSizeMode report a different mode.
    if (value.Int < 1 || value.Int > 255) {
        Message("Out of range - Possible range is 1 - 255 cm", EC_LEVEL_ERROR);
        return;
    }
    d[0] = static_cast<uint8_t>(value.Int);
}

// A nonzero byte 21 means landscape; otherwise the value comes from byte 22. Named ratios match
// first, and other values decode as (v + 99) / 100, so 50 shows 1.49:1 or 1:1.49.
ECVariant VESA_EDID::DecodeAspectRatio(int32_t, uint8_t* d, EntryInfo& info)
{
    const bool landscape = d[21] != 0;
    const uint8_t v = landscape ? d[21] : d[22];
    info.Prefix = landscape ? "Landscape " : "Portrait ";
    for (const NamedRatio& n : kNamedRatios)
        if (n.Value == v)
            return ECVariant::OfText(landscape ? n.Landscape : n.Portrait);
    const double ratio = (v + 99) / 100.0;
    return ECVariant::OfText(landscape ? ECFormat("%.2f:1", ratio) : ECFormat("1:%.2f", ratio));
}

// Reads a leading number on each side of the first colon; text without a colon leaves the right
// side empty. Zero or non-finite parts are rejected before the division.
void VESA_EDID::EncodeAspectRatio(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const std::string& t = value.Text;
    const size_t colon = t.find(':');
    const std::string left = colon == std::string::npos ? t : t.substr(0, colon);
    const std::string right = colon == std::string::npos ? std::string() : t.substr(colon + 1);
    const double a = ECLeadingReal(left);
    const double b = ECLeadingReal(right);
    if (a == 0.0 || b == 0.0 || !std::isfinite(a) || !std::isfinite(b)) {
        Message("Invalid Aspect ratio - Enter aspect as <value>:<value>", EC_LEVEL_ERROR);
        return;
    }
    const double g = a / b;
    // Stores round(g × 100) − 99 in byte 21. For 16:9, g = 1.7778, and trunc(177.78 + 0.5 − 99) =
    // 79. The ends 1:1 and 3.54:1 map to 1 and 255, so the byte never becomes zero.
    if (a >= b) {
        if (!(g >= 1.0 && g <= 3.54)) {
            Message("Out of range - Aspect must be in range of 1:1 to 3.54:1", EC_LEVEL_ERROR);
            return;
        }
        d[22] = 0;
        d[21] = static_cast<uint8_t>(std::trunc(g * 100.0 + 0.5 - 99.0));
    } else {
        if (!(g >= 0.2824858757062147 && g <= 0.99)) {
            Message("Out of range - Aspect must be in range of 1:1 to 1:3.54", EC_LEVEL_ERROR);
            return;
        }
        d[21] = 0;
        d[22] = static_cast<uint8_t>(std::trunc(100.0 / g + 0.5 - 99.0));
    }
}

// Byte 23 holds gamma × 100 − 100, so 120 shows 2.20. 0xFF is shown as undefined through the
// prefix, with an empty value.
ECVariant VESA_EDID::DecodeGamma(int32_t, uint8_t* d, EntryInfo& info)
{
    if (d[23] == 0xFF) {
        info.Prefix = "[Undefined]";
        return ECVariant::OfText("");
    }
    info.Prefix.clear();
    return ECVariant::OfReal(d[23] * 0.01 + 1);
}

void VESA_EDID::EncodeGamma(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    // Truncating g × 100 − 99.5 rounds to the nearest hundredth and subtracts 100, so 2.20 gives
    // 120.5 and is stored as 120. The cap of 254 means an entered gamma never writes 0xFF.
    const double b = std::trunc(value.Real * 100.0 - 99.5);
    if (!(b >= 0.0 && b <= 254.0)) {
        Message("Out of range - Possible range 1.00 - 3.54", EC_LEVEL_ERROR);
        return;
    }
    d[23] = static_cast<uint8_t>(b);
}

ECVariant VESA_EDID::DecodeColorFormat(int32_t, uint8_t* d, EntryInfo& info)
{
    const unsigned item = (d[24] >> 3) & 3;
    if (d[20] & 0x80) {
        info.Name = "Supported Color encoding formats";
        info.List = kColorEncodingList;
        return ECVariant::OfText(kColorEncodings[item]);
    }
    info.Name = "Display Color Type";
    info.List = kColorTypeList;
    return ECVariant::OfText(kColorTypes[item]);
}

// Used before revision 4, where bits 3 and 4 of byte 24 name a color type whatever the signal
// interface.
ECVariant VESA_EDID::DecodeColorType(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(kColorTypes[(d[24] >> 3) & 3]);
}

void VESA_EDID::EncodeColorType(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    SetBits(d[24], 0x18, 3, static_cast<unsigned>(value.Int) & 3u);
}
