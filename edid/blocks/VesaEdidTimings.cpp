// The base block's timing sections: established and manufacturer's timing
// bitmaps (bytes 35 to 37) and the eight standard timings (bytes 38 to 53).
#include "edid/core/ECFieldRow.h"
#include "edid/blocks/StandardTimingField.h"
#include "edid/blocks/VesaEdid.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

namespace {

using VE = VESA_EDID;
template <auto M>
constexpr ECDecoder::Code Dec = ECDecoder::MethodCode<M, VE>();
template <auto M>
constexpr ECEncoder::Code Enc = ECEncoder::MethodCode<M, VE>();

// Bit names from bit 7 down to bit 0.
const char* const kEstablishedI[8] = {"720 x 400 @ 70Hz", "720 x 400 @ 88Hz", "640 x 480 @ 60Hz", "640 x 480 @ 67Hz",
                                      "640 x 480 @ 72Hz", "640 x 480 @ 75Hz", "800 x 600 @ 56Hz", "800 x 600 @ 60Hz"};
const char* const kEstablishedII[8] = {
    "800 x 600 @ 72Hz",  "800 x 600 @ 75Hz",  "832 x 624 @ 75Hz",  "1024 x 768 @ 87Hz (Interlaced)",
    "1024 x 768 @ 60Hz", "1024 x 768 @ 70Hz", "1024 x 768 @ 75Hz", "1280 x 1024 @ 75Hz"};
// Only bit 7 of byte 37 has a timing name; bits 6 to 0 are reserved and named counting down.
const char* const kManufacturer[8] = {"1152 x 870 @ 75Hz", "RESERVED 6", "RESERVED 5", "RESERVED 4",
                                      "RESERVED 3",        "RESERVED 2", "RESERVED 1", "RESERVED 0"};

// A read-only group row with no closures, used only as a parent.
ECFieldRow GroupRow(const char* name)
{
    return ECFieldRow{ECT_KIND_GROUP | ECT_READ_ONLY, name, 0, 0, "", "", nullptr, nullptr};
}

// Adds one bit row for each bit of byte, starting at bit 7, so names[0] labels bit 7. For byte 35,
// bit 5 gets names[2], 640 x 480 @ 60Hz.
void AddBits(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* b, int byte, const char* const names[8])
{
    for (int bit = 7; bit >= 0; --bit)
        AddFieldRow(tree, parent, codec, b,
                    ECFieldRow{ECT_KIND_BIT, names[7 - bit], byte, bit, " Supported", "",
                               ECDecoder::FunctionCode<&DecodeBit>(), ECEncoder::FunctionCode<&EncodeBit>()});
}

}  // namespace

// Builds the bitmaps for bytes 35 to 37 and then eight standard timing rows. The revision is
// unused here.
void VESA_EDID::BuildTimingSections(ECEntry& version, int)
{
    ECEntry* established = AddFieldRow(treeView_, &version, this, b_, GroupRow("Established timings I and II"));
    AddBits(treeView_, established, this, b_, 35, kEstablishedI);
    AddBits(treeView_, established, this, b_, 36, kEstablishedII);
    ECEntry* manufacturer = AddFieldRow(treeView_, &version, this, b_, GroupRow("Manufacturer's Timings"));
    AddBits(treeView_, manufacturer, this, b_, 37, kManufacturer);
    ECEntry* standard = AddFieldRow(treeView_, &version, this, b_, GroupRow("Standard Timings"));
    // Timing i covers bytes 38 + 2i and 39 + 2i, so Timing 7 ends at byte 53. Each row gets its
    // own rethink, so its children follow its pair.
    for (int i = 0; i < 8; ++i) {
        const std::string name = ECFormat("Timing %i", i);
        AddFieldRowWithRethink(
            treeView_, standard, this, b_,
            ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS, name.c_str(), 38 + 2 * i, 0,
                       "Defined\r\nUndefined", "", Dec<&VE::DecodeStandardTiming>, Enc<&VE::EncodeStandardTiming>},
            ECRethink::Bind<&VE::BuildStandardTiming>(this));
    }
}

// GetData gives the pair's address, and subtracting b_ recovers its offset, for example 42 for
// Timing 2, so the children address the same pair. An unused pair gets no children.
void VESA_EDID::BuildStandardTiming(ECEntry& entry)
{
    DeleteChilds(&entry);
    uint8_t* pair = entry.GetData();
    if (standard_timing_field::IsUnused(pair))
        return;
    const int byte = static_cast<int>(pair - b_);
    // The X and Y rows use the pair's first byte, and the aspect and refresh rows use its second.
    const ECFieldRow rows[] = {
        {ECT_KIND_INTEGER, "X-Resolution", byte, 0, "", standard_timing_field::kXHint, Dec<&VE::DecodeXResolution>,
         Enc<&VE::EncodeXResolution>},
        {ECT_KIND_INTEGER | ECT_READ_ONLY, "Y-Resolution", byte, 0, "", "Determined with aspect ratio",
         Dec<&VE::DecodeYResolution>, nullptr},
        {ECT_KIND_SELECTION, "Aspect ratio", byte + 1, 0, standard_timing_field::kAspectList, "",
         Dec<&VE::DecodeTimingAspect>, Enc<&VE::EncodeTimingAspect>},
        {ECT_KIND_INTEGER, "Refresh rate", byte + 1, 0, "", standard_timing_field::kRefreshHint,
         Dec<&VE::DecodeRefreshRate>, Enc<&VE::EncodeRefreshRate>},
    };
    for (const ECFieldRow& row : rows)
        AddFieldRow(treeView_, &entry, this, b_, row);
}

ECVariant VESA_EDID::DecodeStandardTiming(int32_t, uint8_t* p, EntryInfo&)
{
    return ECVariant::OfText(standard_timing_field::IsUnused(p) ? "Undefined" : "Defined");
}

// Undefined, list index 1, writes 0x01 0x01; any other choice writes a fixed starting pair.
// DecodeStandardTiming and BuildStandardTiming then judge the pair with IsUnused.
void VESA_EDID::EncodeStandardTiming(int32_t, uint8_t* p, EntryInfo&, const ECVariant& value)
{
    if (value.Int == 1) {
        p[0] = 0x01;
        p[1] = 0x01;
    } else {
        p[0] = 0xA9;
        p[1] = 0x40;
    }
}

// These delegate to standard_timing_field with p at the row's byte, and the encoders also pass the
// codec itself.
ECVariant VESA_EDID::DecodeXResolution(int32_t, uint8_t* p, EntryInfo& info)
{
    return standard_timing_field::DecodeX(p, info);
}

void VESA_EDID::EncodeXResolution(int32_t, uint8_t* p, EntryInfo&, const ECVariant& value)
{
    standard_timing_field::EncodeX(*this, p, value);
}

// There is no encoder, because the Y-Resolution row is read-only and its value comes from the
// helper reading the pair.
ECVariant VESA_EDID::DecodeYResolution(int32_t, uint8_t* p, EntryInfo&)
{
    return standard_timing_field::DecodeY(p);
}

ECVariant VESA_EDID::DecodeTimingAspect(int32_t, uint8_t* p, EntryInfo&)
{
    return standard_timing_field::DecodeAspect(p);
}

void VESA_EDID::EncodeTimingAspect(int32_t, uint8_t* p, EntryInfo&, const ECVariant& value)
{
    standard_timing_field::EncodeAspect(p, value);
}

ECVariant VESA_EDID::DecodeRefreshRate(int32_t, uint8_t* p, EntryInfo&)
{
    return standard_timing_field::DecodeRefresh(p);
}

void VESA_EDID::EncodeRefreshRate(int32_t, uint8_t* p, EntryInfo&, const ECVariant& value)
{
    standard_timing_field::EncodeRefresh(*this, p, value);
}
