#include "edid/blocks/VesaEdid.h"

#include "edid/blocks/DisplayDescriptor.h"
#include "edid/core/ECFieldRow.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <cmath>
#include <cstring>

namespace {

using VE = VESA_EDID;
template <auto M>
constexpr ECDecoder::Code Dec = ECDecoder::MethodCode<M, VE>();
template <auto M>
constexpr ECEncoder::Code Enc = ECEncoder::MethodCode<M, VE>();

constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int kDescriptorOffsets[4] = {54, 72, 90, 108};

ECHelper* CreateVesaEdid(ECEntry* root, int index, int length, uint8_t* bytes, ECTreeView* tree)
{
    return new VESA_EDID(root, index, length, bytes, tree);
}

constexpr ECBlockCodec kVesaEdid{&CreateVesaEdid, &ReleaseVesaEdid};

ECVariant TextOnly(const std::string& text)
{
    ECVariant v;
    v.Text = text;
    return v;
}

// Where the two low bits of the coordinate whose high bits are in byte p live.
void LowBits(int32_t p, int& byte, int& shift)
{
    const int i = p - 27;  // 0..7: red x, red y, green x, green y, blue x, blue y, white x, white y
    byte = i < 4 ? 25 : 26;
    shift = 6 - 2 * (i % 4);
}

}  // namespace

const ECBlockCodec* IsVesaEdidBlock(const uint8_t* bytes, int length)
{
    if (length != 128 || !bytes || std::memcmp(bytes, kHeader, 8) != 0)
        return nullptr;
    return &kVesaEdid;
}

void ReleaseVesaEdid(ECHelper* codec)
{
    delete static_cast<VESA_EDID*>(codec);
}

VESA_EDID::VESA_EDID(ECEntry* root, int index, int, uint8_t* bytes, ECTreeView* tree) : treeView_(tree), b_(bytes)
{
    const std::string name = ECFormat("Block %i [VESA EDID]", index);
    const std::string key = ECFormat("%i", index);
    blockEntry_ = AddFieldRow(tree, root, this, bytes,
                              ECFieldRow{ECT_KIND_GROUP | ECT_KEY_NAME | ECT_READ_ONLY, name.c_str(), 0, 0, key.c_str(),
                                         "", Dec<&VE::DecodeHeader>, nullptr});
    if (index != 0)
        Message("VESA E-EDID block 0 is not at index 0", EC_LEVEL_WARNING);

    ECEntry* checksum =
        AddFieldRow(tree, blockEntry_, this, bytes,
                    ECFieldRow{ECT_KIND_COMPUTED | ECT_REENCODE_ON_DEPEND, "Checksum", 0, 0, "", "",
                               ECDecoder::FunctionCode<&DecodeChecksum>(), ECEncoder::FunctionCode<&EncodeChecksum>()});
    // Starts with "*", so it reaches every field below "Version".
    std::string pattern("*");
    pattern += blockEntry_->GetPath();
    pattern += "/Version*";
    checksum->AddDependency(pattern);

    AddFieldRowWithRethink(tree, blockEntry_, this, bytes,
                           ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS, "Version", 0, 0,
                                      "V1.0\r\nV1.1\r\nV1.2\r\nV1.3\r\nV1.4", "V1.0 - V1.4", Dec<&VE::DecodeVersion>,
                                      Enc<&VE::EncodeVersion>},
                           ECRethink::Bind<&VE::BuildTree>(this));
}

VESA_EDID::~VESA_EDID()
{
    DestroyDescriptors();
    delete blockEntry_;
}

void VESA_EDID::DestroyDescriptors()
{
    for (auto& d : descriptors_)
        d.reset();
}

void VESA_EDID::BuildTree(ECEntry& version)
{
    DestroyDescriptors();
    DeleteChilds(&version);
    if (b_[18] != 1) {
        Message(ECFormat("Error: Unsupported version\r\nThe major version (%i.%i) of this EDID block is not supported",
                         b_[18], b_[19]),
                EC_LEVEL_ERROR);
        return;
    }
    int r = 3;
    if (b_[19] == 4) {
        r = 4;
    } else if (b_[19] >= 5) {
        r = 4;
        Message(ECFormat("Warning\r\nThe minor version (%i.%i) is not supported, and an older version (1.4) will be "
                         "used to decode",
                         b_[18], b_[19]),
                EC_LEVEL_WARNING);
    } else if (b_[19] <= 2) {
        Message(ECFormat("Warning\r\nThe minor version (%i.%i) is not supported, and a later version (1.3) will be "
                         "used to decode",
                         b_[18], b_[19]),
                EC_LEVEL_WARNING);
    }

    ECEntry* ext = AddFieldRow(treeView_, &version, this, b_,
                               ECFieldRow{ECT_KIND_INTEGER | ECT_REENCODE_ON_DEPEND | ECT_READ_ONLY, "Extension flag",
                                          0, 0, "", "Number of blocks following Base EDID",
                                          Dec<&VE::DecodeExtensionFlag>, Enc<&VE::EncodeExtensionFlag>});
    ext->AddDependency(":/Blocks in collection");
    const ECFieldRow group{ECT_KIND_GROUP | ECT_READ_ONLY, "", 0, 0, "", "", nullptr, nullptr};
    ECFieldRow vendorRow = group;
    vendorRow.Name = "Vendor & Product ID";
    ECEntry* vendor = AddFieldRow(treeView_, &version, this, b_, vendorRow);
    ECFieldRow basicRow = group;
    basicRow.Name = "Basic Display Parameters and Features";
    ECEntry* basic = AddFieldRow(treeView_, &version, this, b_, basicRow);

    static const ECFieldRow vendorRows[] = {
        {ECT_KIND_TEXT, "ID Manufacturer Name", 0, 0, "", "Max. 3 chars, compressed ASCII",
         Dec<&VE::DecodeManufacturer>, Enc<&VE::EncodeManufacturer>},
        {ECT_KIND_HEX, "ID Product Code", 0, 0, "", "16 bit value, 0x0 - 0xffff", Dec<&VE::DecodeProductCode>,
         Enc<&VE::EncodeProductCode>},
        {ECT_KIND_HEX, "ID Serial Number", 0, 0, "", "32 bit value, 0x0 - 0xffffffff", Dec<&VE::DecodeSerial>,
         Enc<&VE::EncodeSerial>},
    };
    for (const ECFieldRow& row : vendorRows)
        AddFieldRow(treeView_, vendor, this, b_, row);
    if (r == 4) {
        AddFieldRowWithRethink(treeView_, vendor, this, b_,
                               ECFieldRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET, "Manufacture or Model year", 0, 0,
                                          "Manufacture Year and Week\r\nModel Year", "", Dec<&VE::DecodeYearMode>,
                                          Enc<&VE::EncodeYearMode>},
                               ECRethink::Bind<&VE::BuildManufactureDate>(this));
    } else {
        AddFieldRow(treeView_, vendor, this, b_,
                    ECFieldRow{ECT_KIND_INTEGER, "Week of manufacture", 0, 0, "", "1-54, 0=Unset", Dec<&VE::DecodeWeek>,
                               Enc<&VE::EncodeWeek>});
        AddFieldRow(treeView_, vendor, this, b_,
                    ECFieldRow{ECT_KIND_INTEGER, "Year of manufacture", 0, 0, "", "1990-2245", Dec<&VE::DecodeYear>,
                               Enc<&VE::EncodeYear>});
    }

    BuildDisplayParameters(*basic, r);

    ECFieldRow chromaRow = group;
    chromaRow.Name = "Display x,y Chromacity coordinates";
    ECEntry* chroma = AddFieldRow(treeView_, &version, this, b_, chromaRow);
    static const char* const kCoordinates[8] = {"Red X",  "Red Y",  "Green X", "Green Y",
                                                "Blue X", "Blue Y", "White X", "White Y"};
    for (int i = 0; i < 8; ++i)
        AddFieldRow(treeView_, chroma, this, b_,
                    ECFieldRow{ECT_KIND_REAL, kCoordinates[i], 0, 27 + i, "%.3f", "0.000 - 1.000",
                               Dec<&VE::DecodeChromaticity>, Enc<&VE::EncodeChromaticity>});

    BuildTimingSections(version, r);

    ECFieldRow descriptorsRow = group;
    descriptorsRow.Name = "18-Byte data blocks";
    ECEntry* descriptors = AddFieldRow(treeView_, &version, this, b_, descriptorsRow);
    for (int i = 0; i < 4; ++i)
        descriptors_[static_cast<size_t>(i)] =
            std::make_unique<DisplayDescriptor>(treeView_, descriptors, r, i + 1, b_ + kDescriptorOffsets[i]);
}

void VESA_EDID::BuildManufactureDate(ECEntry& entry)
{
    DeleteChilds(&entry);
    if (b_[16] == 0xFF) {
        AddFieldRow(treeView_, &entry, this, b_,
                    ECFieldRow{ECT_KIND_INTEGER, "Model Year", 0, 0, "", "2006-2245", Dec<&VE::DecodeYearFrom2006>,
                               Enc<&VE::EncodeYearFrom2006>});
        return;
    }
    AddFieldRow(treeView_, &entry, this, b_,
                ECFieldRow{ECT_KIND_INTEGER, "Week of manufacture", 0, 0, "", "1-54, 0=Unset", Dec<&VE::DecodeWeek>,
                           Enc<&VE::EncodeWeek>});
    AddFieldRow(treeView_, &entry, this, b_,
                ECFieldRow{ECT_KIND_INTEGER, "Year of manufacture", 0, 0, "", "2006-2245", Dec<&VE::DecodeYearFrom2006>,
                           Enc<&VE::EncodeYearFrom2006>});
}

ECVariant VESA_EDID::DecodeHeader(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfText("Valid Header=True\n");
}

ECVariant VESA_EDID::DecodeVersion(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(ECFormat("V%d.%d", d[18], d[19]));
}

void VESA_EDID::EncodeVersion(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int >= 0 && value.Int <= 4) {
        d[18] = 1;
        d[19] = static_cast<uint8_t>(value.Int);
    } else if (value.Int == -1) {
        Message("Cannot set, version is invalid", EC_LEVEL_ERROR);
    }
}

ECVariant VESA_EDID::DecodeExtensionFlag(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[126]);
}

void VESA_EDID::EncodeExtensionFlag(int32_t, uint8_t* d, EntryInfo&, const ECVariant&)
{
    ECEntry* count = blockEntry_->FindByPath(":/Blocks in collection");
    if (!count)
        return;
    d[126] = static_cast<uint8_t>((count->GetValue().Int - 1) & 0xFF);
}

ECVariant VESA_EDID::DecodeManufacturer(int32_t, uint8_t* d, EntryInfo&)
{
    const char l1 = static_cast<char>(0x40 + ((d[8] >> 2) & 0x1F));
    const char l2 = static_cast<char>(0x40 + (((d[8] & 0x03) << 3) | (d[9] >> 5)));
    const char l3 = static_cast<char>(0x40 + (d[9] & 0x1F));
    if (d[8] & 0x80)
        return TextOnly(ECFormat("%c%c%c [RESERVED BIT SET]", l1, l2, l3));
    return TextOnly(ECFormat("%c%c%c", l1, l2, l3));
}

void VESA_EDID::EncodeManufacturer(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const std::string& t = value.Text;
    bool ok = t.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i)
        ok = static_cast<uint8_t>(t[i]) >= 0x40 && static_cast<uint8_t>(t[i]) <= 0x5F;
    if (!ok) {
        Message("Manufacturer name - Max 3 chars, allowed chars A-Z, '@', '[', ']', '\\', '^', '_'.", EC_LEVEL_ERROR);
        return;
    }
    const unsigned c1 = static_cast<uint8_t>(t[0]) - 0x40u;
    const unsigned c2 = static_cast<uint8_t>(t[1]) - 0x40u;
    const unsigned c3 = static_cast<uint8_t>(t[2]) - 0x40u;
    d[8] = static_cast<uint8_t>((c1 << 2) | (c2 >> 3));
    d[9] = static_cast<uint8_t>(((c2 & 0x07u) << 5) | c3);
}

ECVariant VESA_EDID::DecodeProductCode(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt(d[10] + 256 * d[11]);
}

void VESA_EDID::EncodeProductCode(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 0xFFFF) {
        Message("ID Product Code - Value out of range. Possible range is 0x0 - 0xffff", EC_LEVEL_ERROR);
        return;
    }
    d[10] = static_cast<uint8_t>(value.Int & 0xFF);
    d[11] = static_cast<uint8_t>(value.Int >> 8);
}

ECVariant VESA_EDID::DecodeSerial(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfUnsigned(d[12] | (d[13] << 8) | (d[14] << 16) | (static_cast<uint32_t>(d[15]) << 24));
}

void VESA_EDID::EncodeSerial(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const uint32_t v = value.GetUnsigned();
    for (int i = 0; i < 4; ++i)
        d[12 + i] = static_cast<uint8_t>(v >> (8 * i));
}

ECVariant VESA_EDID::DecodeYearMode(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfText(d[16] == 0xFF ? "Model Year" : "Manufacture Year and Week");
}

void VESA_EDID::EncodeYearMode(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    d[16] = value.Int != 0 ? 0xFF : 0x00;
}

ECVariant VESA_EDID::DecodeWeek(int32_t, uint8_t* d, EntryInfo& info)
{
    info.Prefix = "Week ";
    info.Suffix = d[16] == 0 ? " [Week of manufacture unspecified]" : d[16] > 54 ? " [Invalid value]" : "";
    return ECVariant::OfInt(d[16]);
}

void VESA_EDID::EncodeWeek(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 54) {
        Message("Week - Value out of range. Possible range is 0 - 54", EC_LEVEL_ERROR);
        return;
    }
    d[16] = static_cast<uint8_t>(value.Int);
}

ECVariant VESA_EDID::DecodeYear(int32_t, uint8_t* d, EntryInfo& info)
{
    info.Prefix = "Year ";
    return ECVariant::OfInt(d[17] + 1990);
}

void VESA_EDID::EncodeYear(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 1990 || value.Int > 2245) {
        Message("Year - Value out of range. Possible range is 1990 - 2245", EC_LEVEL_ERROR);
        return;
    }
    d[17] = static_cast<uint8_t>(value.Int - 1990);
}

ECVariant VESA_EDID::DecodeYearFrom2006(int32_t, uint8_t* d, EntryInfo& info)
{
    info.Prefix = "Year ";
    // A year before 2006 is marked, but still shown as stored.
    info.Suffix = d[17] >= 16 ? "" : " [Invalid value]";
    return ECVariant::OfInt(d[17] + 1990);
}

void VESA_EDID::EncodeYearFrom2006(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 2006 || value.Int > 2245) {
        Message("Year - Value out of range. Possible range is 2006 - 2245", EC_LEVEL_ERROR);
        return;
    }
    d[17] = static_cast<uint8_t>(value.Int - 1990);
}

ECVariant VESA_EDID::DecodeChromaticity(int32_t p, uint8_t* d, EntryInfo&)
{
    int byte = 0, shift = 0;
    LowBits(p, byte, shift);
    const unsigned v = (static_cast<unsigned>(d[p]) << 2) | ((d[byte] >> shift) & 3u);
    return ECVariant::OfReal(std::floor(v / 1024.0 * 1000.0 + 0.5) * 0.001);
}

void VESA_EDID::EncodeChromaticity(int32_t p, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const double x = value.Real;
    if (!(x >= 0.0 && x <= 1.0)) {
        Message("Out of range - Possible range 0.000 - 1.000", EC_LEVEL_ERROR);
        return;
    }
    unsigned c = static_cast<unsigned>(x * 1024.0 + 0.5);
    if (c > 1023)
        c = 1023;
    int byte = 0, shift = 0;
    LowBits(p, byte, shift);
    d[p] = static_cast<uint8_t>(c >> 2);
    d[byte] = static_cast<uint8_t>((d[byte] & ~(3u << shift)) | ((c & 3u) << shift));
}
