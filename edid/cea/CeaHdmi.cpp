// The vendor-specific data block: HDMI fields, or identifier and raw bytes.
#include "edid/cea/CEA861.h"

#include "edid/cea/CeaHdmiLayout.h"
#include "edid/cea/CeaTables.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <algorithm>

using namespace hdmi;

namespace {

constexpr auto kBit = &CeaPlainDecode<&DecodeBit>;
constexpr auto kBitRepack = &CeaEncode<&CEA861::EncodeBitRepack>;
constexpr auto kReserved = &CeaPlainDecode<&DecodeReservedBits>;
constexpr auto kClearRepack = &CeaEncode<&CEA861::EncodeClearBitsRepack>;

const ECFieldRow kAddressRow{ECT_KIND_TEXT,
                             "Component physical address",
                             0,
                             0,
                             "",
                             "0.0.0.0 -> 15.15.15.15",
                             &CeaDecode<&CEA861::DecodeAddress>,
                             &CeaEncode<&CEA861::EncodeAddress>};
const ECFieldRow kExtensionRow{ECT_KIND_BIT | ECT_RETHINK_ON_SET,
                               "Extension fields",
                               0,
                               0,
                               " present",
                               "",
                               &CeaDecode<&CEA861::DecodeExtensionFields>,
                               &CeaEncode<&CEA861::EncodeExtensionFields>};
const ECFieldRow kOtherIdRow{ECT_KIND_HEX,
                             "IEEE registration Identification",
                             1,
                             0,
                             "%.6x",
                             "0-16777215",
                             &CeaDecode<&CEA861::DecodeIeee>,
                             &CeaEncode<&CEA861::EncodeIeee>};
const ECFieldRow kOtherSizeRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                               "Payload size",
                               0,
                               0,
                               "",
                               "",
                               &CeaDecode<&CEA861::DecodeLength>,
                               &CeaEncode<&CEA861::EncodeVendorSize>};

// Fields of bytes 6 to 8, with the shortest L at which each exists.
struct HdmiRow {
    ECFieldRow Row;
    int MinLength;
    ECRethink (*Rethink)(CEA861*);
};

ECRethink LatencyRethink(CEA861* c)
{
    return ECRethink::Bind<&CEA861::BuildLatencyFields>(c);
}
ECRethink VideoRethink(CEA861* c)
{
    return ECRethink::Bind<&CEA861::BuildHdmiVideo>(c);
}

const HdmiRow kVsdbRows[] = {
    {{ECT_KIND_BIT, "_AI", 6, 7, " supported", "", kBit, kBitRepack}, 6, nullptr},
    {{ECT_KIND_BIT, "48bit/pixel", 6, 6, " supported", "", kBit, kBitRepack}, 6, nullptr},
    {{ECT_KIND_BIT, "36bit/pixel", 6, 5, " supported", "", kBit, kBitRepack}, 6, nullptr},
    {{ECT_KIND_BIT, "30bit/pixel", 6, 4, " supported", "", kBit, kBitRepack}, 6, nullptr},
    {{ECT_KIND_BIT, "Y444", 6, 3, " supported", "", kBit, kBitRepack}, 6, nullptr},
    {{ECT_KIND_BIT, "DVI_Dual", 6, 0, " supported", "", kBit, kBitRepack}, 6, nullptr},
    {{ECT_KIND_COMPUTED, "Reserved bits, offset 6", 6, 6, "", "", kReserved, kClearRepack}, 6, nullptr},
    {{ECT_KIND_INTEGER, "Max TMDS Clock rate", 0, 0, "", "5 - 1275MHz", &CeaDecode<&CEA861::DecodeTmds>,
      &CeaEncode<&CEA861::EncodeTmds>},
     7,
     nullptr},
    {{ECT_KIND_BIT, "Content type 'Graphics (text)'", 8, 0, " supported", "", kBit, kBitRepack}, 8, nullptr},
    {{ECT_KIND_BIT, "Content type 'Photo'", 8, 1, " supported", "", kBit, kBitRepack}, 8, nullptr},
    {{ECT_KIND_BIT, "Content type 'Cinema'", 8, 2, " supported", "", kBit, kBitRepack}, 8, nullptr},
    {{ECT_KIND_BIT, "Content type 'Game'", 8, 3, " supported", "", kBit, kBitRepack}, 8, nullptr},
    {{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS, "Latency fields", 0, 0,
      "No latency fields\r\n2 Latency fields present\r\n4 Latency fields present", "",
      &CeaDecode<&CEA861::DecodeLatencyKind>, &CeaEncode<&CEA861::EncodeLatencyKind>},
     8,
     &LatencyRethink},
    {{ECT_KIND_BIT | ECT_RETHINK_ON_SET, "HDMI Video present", 0, 0, "", "",
      &CeaDecode<&CEA861::DecodeHdmiVideoPresent>, &CeaEncode<&CEA861::EncodeHdmiVideoPresent>},
     8,
     &VideoRethink},
    {{ECT_KIND_COMPUTED, "Reserved bits, offset 8", 8, 16, "", "", kReserved, kClearRepack}, 8, nullptr},
};

const ECFieldRow kLatencyRow{
    ECT_KIND_INTEGER, "", 0, 0, "", "0-500 ms", &CeaDecode<&CEA861::DecodeLatency>, &CeaEncode<&CEA861::EncodeLatency>};

const ECFieldRow k3dPresentRow{ECT_KIND_BIT,
                               "3D_present",
                               0,
                               0,
                               " present",
                               "",
                               &CeaDecode<&CEA861::Decode3dPresent>,
                               &CeaEncode<&CEA861::Encode3dPresent>};
const ECFieldRow k3dMultiRow{
    ECT_KIND_SELECTION | ECT_RETHINK_ON_SET,
    "3D_Multi_preset",
    0,
    0,
    "No fields\r\n3D_Structure_ALL_15...0 present\r\n3D_Structure_ALL_15...0 and 3D_MASK_15...0 "
    "present",
    "",
    &CeaDecode<&CEA861::Decode3dMulti>,
    &CeaEncode<&CEA861::Encode3dMulti>};
const ECFieldRow kImageSizeRow{
    ECT_KIND_SELECTION,
    "Image_size",
    0,
    0,
    "No additional Info\r\nCorrect aspect, size not guaranteed\r\nCorrect size rounded to nearest "
    "1cm\r\nCorrect size divided by 5 cm, rounded to nearest 5cm",
    "",
    &CeaDecode<&CEA861::DecodeImageSize>,
    &CeaEncode<&CEA861::EncodeImageSize>};
const ECFieldRow kVicLenRow{
    ECT_KIND_INTEGER | ECT_RETHINK_ON_SET, "HDMI_VIC_LEN", 0, 0, "", "0-7", &CeaDecode<&CEA861::DecodeVicLen>,
    &CeaEncode<&CEA861::EncodeVicLen>};
const ECFieldRow kAdditional3dRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET,
                                  "Additional 3D format info",
                                  0,
                                  0,
                                  "",
                                  "0-31 Entries",
                                  &CeaDecode<&CEA861::DecodeAdditional3d>,
                                  &CeaEncode<&CEA861::EncodeAdditional3d>};
const ECFieldRow kVideoReservedRow{ECT_KIND_COMPUTED,
                                   "Reserved bits, (HDMI_video_present)",
                                   0,
                                   0,
                                   "",
                                   "",
                                   &CeaDecode<&CEA861::DecodeHdmiVideoReserved>,
                                   &CeaEncode<&CEA861::EncodeHdmiVideoReserved>};
const ECFieldRow kMaskBitRow{
    ECT_KIND_BIT, "", 0, 0, " 3D enabled", "", &CeaDecode<&CEA861::Decode3dMask>, &CeaEncode<&CEA861::Encode3dMask>};
const ECFieldRow kAllBitRows[] = {
    {ECT_KIND_BIT, "Frame Packing 3D format", 0, 0, " supported", "", &CeaDecode<&CEA861::Decode3dAll>,
     &CeaEncode<&CEA861::Encode3dAll>},
    {ECT_KIND_BIT, "Top and Bottom 3D format", 0, 6, " supported", "", &CeaDecode<&CEA861::Decode3dAll>,
     &CeaEncode<&CEA861::Encode3dAll>},
    {ECT_KIND_BIT, "Side-by-Side (half) 3D format", 0, 8, " supported", "", &CeaDecode<&CEA861::Decode3dAll>,
     &CeaEncode<&CEA861::Encode3dAll>},
    {ECT_KIND_COMPUTED, "Reserved (3D format)", 0, 0, "", "", &CeaDecode<&CEA861::Decode3dAllReserved>,
     &CeaEncode<&CEA861::Encode3dAllReserved>},
};
const ECFieldRow kHdmiVicRow{ECT_KIND_SELECTION,
                             "",
                             0,
                             0,
                             kHdmiVicNameList,
                             "",
                             &CeaDecode<&CEA861::DecodeHdmiVic>,
                             &CeaEncode<&CEA861::EncodeHdmiVic>};
const ECFieldRow k2dOrderRow{ECT_KIND_INTEGER,
                             "",
                             0,
                             0,
                             "",
                             "VIC Index 0 - 15",
                             &CeaDecode<&CEA861::Decode2dVicOrder>,
                             &CeaEncode<&CEA861::Encode2dVicOrder>};
const ECFieldRow k3dStructureRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET,
                                 "",
                                 0,
                                 0,
                                 "Frame Packing\r\nTop-and-Bottom\r\nSide-by-Side (Half)",
                                 "",
                                 &CeaDecode<&CEA861::Decode3dStructure>,
                                 &CeaEncode<&CEA861::Encode3dStructure>};
const ECFieldRow k3dDetailRows[] = {
    {ECT_KIND_INTEGER, "3D_Detail_X", 0, 0, "", "3D Detail 0 - 15", &CeaDecode<&CEA861::Decode3dDetail>,
     &CeaEncode<&CEA861::Encode3dDetail>},
    {ECT_KIND_COMPUTED, "3D detail reserved bits", 0, 0, "", "", &CeaDecode<&CEA861::Decode3dDetailReserved>,
     &CeaEncode<&CEA861::Encode3dDetailReserved>},
};

bool IsHdmi(const uint8_t* image)
{
    return image[1] == 0x03 && image[2] == 0x0C && image[3] == 0x00;
}

// Byte pos exists in the block.
bool InBlock(const uint8_t* image, int pos)
{
    return pos > 0 && pos <= Length(image);
}

int LatencyBytes(const uint8_t* image)
{
    static constexpr int kBytes[4] = {0, 2, 2, 4};
    return kBytes[image[8] >> 6];
}

ECVariant NoText(int32_t v)
{
    ECVariant r;
    r.SetIntNoText(v);
    return r;
}

}  // namespace

void CEA861::BuildVendorPayload(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    if (IsHdmi(image)) {
        Add(&entry, kAddressRow, image);
        BuildHdmiVsdb(*Add(&entry, kExtensionRow, image, ECRethink::Bind<&CEA861::BuildHdmiVsdb>(this)));
    } else {
        Add(&entry, kOtherIdRow, image);
        BuildVendorPayloadBytes(
            *Add(&entry, kOtherSizeRow, image, ECRethink::Bind<&CEA861::BuildVendorPayloadBytes>(this)));
    }
}

void CEA861::BuildVendorPayloadBytes(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    for (int i = 0; i <= Length(image) - 4; ++i)
        AddNamed(&entry, kCeaDataByteRow, ECFormat("Payload Byte %d", i), image + 4 + i, kCeaDataByteRow.Param);
}

void CEA861::BuildHdmiVsdb(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    const int length = Length(image);
    for (const HdmiRow& r : kVsdbRows) {
        if (length < r.MinLength)
            continue;
        if (r.Rethink) {
            ECEntry* e = Add(&entry, r.Row, image, r.Rethink(this));
            e->Rethink(*e);
        } else {
            Add(&entry, r.Row, image);
        }
    }
}

void CEA861::BuildLatencyFields(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    static constexpr const char* kTwo[] = {"Any Video Latency", "Any Audio Latency"};
    static constexpr const char* kFour[] = {"Video Latency", "Audio Latency", "Interlaced Video Latency",
                                            "Interlaced Audio Latency"};
    const unsigned kind = image[8] >> 6;
    const char* const* names = kind == 2 ? kTwo : kind == 3 ? kFour : nullptr;
    const int count = kind == 2 ? 2 : kind == 3 ? 4 : 0;
    for (int i = 0; names && i < count; ++i)
        if (InBlock(image, 9 + i))
            AddNamed(&entry, kLatencyRow, names[i], image + 9 + i, 0);
}

void CEA861::BuildHdmiVideo(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    const int p = HdmiVideoOffset(image);
    if (p < 0 || !InBlock(image, p + 1))
        return;
    Add(&entry, k3dPresentRow, image);
    Build3dStructureAll(*Add(&entry, k3dMultiRow, image, ECRethink::Bind<&CEA861::Build3dStructureAll>(this)));
    Add(&entry, kImageSizeRow, image);
    BuildHdmiVics(*Add(&entry, kVicLenRow, image, ECRethink::Bind<&CEA861::BuildHdmiVics>(this)));
    BuildAdditional3dInfo(*Add(&entry, kAdditional3dRow, image, ECRethink::Bind<&CEA861::BuildAdditional3dInfo>(this)));
    Add(&entry, kVideoReservedRow, image);
}

void CEA861::Build3dStructureAll(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    const int p = HdmiVideoOffset(image);
    if (p < 0)
        return;
    const unsigned multi = (image[p] >> 5) & 3;
    if (multi == 2)
        for (int i = 0; i < 16; ++i)
            AddNamed(&entry, kMaskBitRow, ECFormat("3D Mask bit, VIC Index %d", i), image, i);
    if (multi == 1 || multi == 2)
        for (const ECFieldRow& row : kAllBitRows)
            Add(&entry, row, image);
}

void CEA861::BuildHdmiVics(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    if (HdmiVicOffset(image) < 0)
        return;
    for (int i = 0; i < VicCount(image); ++i)
        AddNamed(&entry, kHdmiVicRow, ECFormat("VIC_%i", i), image, i);
}

void CEA861::BuildAdditional3dInfo(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    int pos = Hdmi3dEntryOffset(image, -1);
    if (pos < 0)
        return;
    for (int k = 0; pos <= Length(image); ++k) {
        AddNamed(&entry, k2dOrderRow, ECFormat("2D_VIC_Order_%u", k + 1), image, k);
        ECEntry* s = AddNamed(&entry, k3dStructureRow, ECFormat("3D_Structure_%u", k + 1), image, k,
                              ECRethink::Bind<&CEA861::Build3dDetail>(this));
        Build3dDetail(*s);
        pos += (image[pos] & 0x08) ? 2 : 1;
    }
}

void CEA861::Build3dDetail(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    const int pos = Hdmi3dEntryOffset(image, entry.GetParam());
    if (pos < 0 || !(image[pos] & 0x08))
        return;
    for (const ECFieldRow& row : k3dDetailRows)
        AddNamed(&entry, row, row.Name, image, entry.GetParam());
}

ECVariant CEA861::DecodeAddress(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfText(ECFormat("%d.%d.%d.%d", image[4] >> 4, image[4] & 0x0F, image[5] >> 4, image[5] & 0x0F));
}

void CEA861::EncodeAddress(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    std::string rest = value.Text;
    int parts[4] = {};
    for (int i = 3; i >= 0; --i) {
        const size_t dot = rest.rfind('.');
        std::string part;
        if (dot != std::string::npos) {
            part = rest.substr(dot + 1);
            rest = rest.substr(0, dot);
        } else if (rest.empty()) {
            Message("Invalid address - Format must be A.B.C.D", EC_LEVEL_ERROR);
            return;
        } else {
            part = rest;
        }
        parts[i] = ECLeadingInt(part);
    }
    for (int v : parts)
        if (v < 0 || v > 15) {
            Message("Address value out of range - Each address value must be in range 0-15", EC_LEVEL_ERROR);
            return;
        }
    image[4] = static_cast<uint8_t>(parts[0] * 16 + parts[1]);
    image[5] = static_cast<uint8_t>(parts[2] * 16 + parts[3]);
    Encode();
}

ECVariant CEA861::DecodeExtensionFields(int32_t, uint8_t* image, EntryInfo& info)
{
    const int length = Length(image);
    info.Prefix = (length == 6 || length == 7) ? "[Partial]" : "";
    return ECVariant::OfBool(length > 5 ? 1 : 0);
}

void CEA861::EncodeExtensionFields(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int length = Length(image);
    int target = -1;
    if (value.Int == 1 && length < 8)
        target = 8;
    else if (value.Int == 0)
        target = 5;
    if (target < 0 || target == length)
        return;
    // Only the bytes the block gains start at zero; bytes it had are kept.
    for (int i = length + 1; i <= target; ++i)
        image[i] = 0;
    image[0] = static_cast<uint8_t>((image[0] & 0xE0) | target);
}

void CEA861::EncodeVendorSize(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 4 || value.Int > 31) {
        Refuse("4-31");
        return;
    }
    image[0] = static_cast<uint8_t>((image[0] & 0xE0) | value.Int);
}

ECVariant CEA861::DecodeTmds(int32_t, uint8_t* image, EntryInfo& info)
{
    info.Suffix = image[7] == 0 ? " (Undefined)" : "";
    return ECVariant::OfInt(image[7] * 5);
}

void CEA861::EncodeTmds(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    // One byte in units of 5 MHz holds at most 1275 MHz.
    if (value.Int < 0 || value.Int > 1275) {
        Refuse("0-1275MHz");
        return;
    }
    if (value.Int % 5 != 0)
        Message("Precision - Max TMDS clock must be divisble by 5", EC_LEVEL_WARNING);
    image[7] = static_cast<uint8_t>(value.Int / 5);
    Encode();
}

ECVariant CEA861::DecodeLatencyKind(int32_t, uint8_t* image, EntryInfo&)
{
    static constexpr const char* kNames[4] = {"No latency fields", "Invalid setting", "2 Latency fields present",
                                              "4 Latency fields present"};
    return ECVariant::OfText(kNames[image[8] >> 6]);
}

void CEA861::EncodeLatencyKind(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 2) {
        Refuse("0-2");
        return;
    }
    const int w = 2 * value.Int;
    const int c = LatencyBytes(image);
    if (w != c) {
        const int newLength = ResizedLength(image, 9, c, w);
        if (newLength > 31) {
            Message(ECFormat("Insufficient space - VSDB max. length (31 bytes) Exceeded by %d bytes", newLength - 31),
                    EC_LEVEL_ERROR);
        } else if (Resize(image, 9, c, w) < 0) {
            Message("Invalid encoding - Please re-build HDMI VSDB from scratch", EC_LEVEL_ERROR);
        } else {
            static constexpr uint8_t kBits[3] = {0x00, 0x80, 0xC0};
            image[8] = static_cast<uint8_t>((image[8] & 0x3F) | kBits[value.Int]);
        }
    }
    Encode();
}

ECVariant CEA861::DecodeLatency(int32_t, uint8_t* data, EntryInfo& info)
{
    info.Suffix = data[0] == 0 ? " (Undefined)" : "";
    return ECVariant::OfInt(data[0] == 0 ? 0 : data[0] * 2 - 2);
}

void CEA861::EncodeLatency(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 500) {
        Message("Out of range - Allowed range is 0-500ms", EC_LEVEL_ERROR);
        return;
    }
    if (value.Int % 2 != 0)
        Message("Precision - Latency must be divisble by 2ms", EC_LEVEL_WARNING);
    data[0] = static_cast<uint8_t>(value.Int / 2 + 1);
    Encode();
}

ECVariant CEA861::DecodeHdmiVideoPresent(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfBool((image[8] >> 5) & 1);
}

void CEA861::EncodeHdmiVideoPresent(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const bool present = (image[8] & 0x20) != 0;
    if (value.Int == 1 && !present) {
        // Where the part will start once the bit is set.
        const int p = 9 + LatencyBytes(image);
        const int newLength = ResizedLength(image, p, 0, 2);
        if (newLength > 31)
            Message(ECFormat("Insufficient space - VSDB max. length (31 bytes) Exceeded by %d bytes", newLength - 31),
                    EC_LEVEL_ERROR);
        else if (newLength < 0 || Resize(image, p, 0, 2) < 0)
            Message("Invalid encoding - Please re-build HDMI VSDB from scratch", EC_LEVEL_ERROR);
        else
            image[8] = static_cast<uint8_t>(image[8] | 0x20);
    } else if (value.Int == 0 && present) {
        const int p = HdmiVideoOffset(image);
        // The video part is the end of the block; never cut before it.
        int newLength = Length(image) - HdmiVideoSize(image);
        if (p > 0 && newLength < p - 1)
            newLength = p - 1;
        image[0] = static_cast<uint8_t>((image[0] & 0xE0) | std::min(newLength, Length(image)));
        image[8] = static_cast<uint8_t>(image[8] & ~0x20);
    }
    Encode();
}

ECVariant CEA861::Decode3dPresent(int32_t, uint8_t* image, EntryInfo&)
{
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p)) {
        Message("Error reading 3D_present bit", EC_LEVEL_ERROR);
        return ECVariant::OfBool(0);
    }
    return ECVariant::OfBool(image[p] >> 7);
}

void CEA861::Encode3dPresent(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p)) {
        Message("Error writing 3D_present bit", EC_LEVEL_ERROR);
        return;
    }
    image[p] = static_cast<uint8_t>((image[p] & 0x7F) | ((value.Int & 1) << 7));
    Encode();
}

ECVariant CEA861::Decode3dMulti(int32_t, uint8_t* image, EntryInfo&)
{
    static constexpr const char* kNames[4] = {"No fields", "3D_Structure_ALL_15...0 present",
                                              "3D_Structure_ALL_15...0 and 3D_MASK_15...0 present",
                                              "Reserved for future use"};
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p)) {
        Message("Error reading 3D_Multi_present field", EC_LEVEL_ERROR);
        return ECVariant::OfText("");
    }
    return ECVariant::OfText(kNames[(image[p] >> 5) & 3]);
}

void CEA861::Encode3dMulti(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p + 1)) {
        Message("Error writing 3D_Multi_present field", EC_LEVEL_ERROR);
        return;
    }
    if (((image[p] >> 5) & 3) == 3) {
        Message("Invalid encoding - Please re-build HDMI VSDB from scratch", EC_LEVEL_ERROR);
        return;
    }
    if (value.Int < 0 || value.Int > 2) {
        Refuse("0-2");
        return;
    }
    const int a = All3dSize(image);
    const int w = 2 * value.Int;
    if (w != a) {
        const int s = Hdmi3dAllOffset(image);
        const int newLength = ResizedLength(image, s, a, w);
        if (newLength > 31) {
            Message(ECFormat("Insufficient space - VSDB max. length (31 bytes) Exceeded by %d bytes", newLength - 31),
                    EC_LEVEL_ERROR);
        } else if (Resize(image, s, a, w) < 0) {
            Message("Error writing 3D_Multi_present field", EC_LEVEL_ERROR);
        } else {
            const int n = (Len3d(image) + w - a + 32) % 32;
            image[p + 1] = static_cast<uint8_t>((image[p + 1] & 0xE0) | n);
            image[p] = static_cast<uint8_t>((image[p] & 0x9F) | (value.Int << 5));
        }
    }
    Encode();
}

ECVariant CEA861::DecodeImageSize(int32_t, uint8_t* image, EntryInfo&)
{
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p)) {
        Message("Error reading Image_size field", EC_LEVEL_ERROR);
        return ECVariant::OfText("");
    }
    static constexpr const char* kNames[4] = {"No additional Info", "Correct aspect, size not guaranteed",
                                              "Correct size rounded to nearest 1cm",
                                              "Correct size divided by 5 cm, rounded to nearest 5cm"};
    return ECVariant::OfText(kNames[(image[p] >> 3) & 3]);
}

void CEA861::EncodeImageSize(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p)) {
        Message("Error writing Image_size field", EC_LEVEL_ERROR);
        return;
    }
    if (value.Int < 0 || value.Int > 3) {
        Refuse("0-3");
        return;
    }
    image[p] = static_cast<uint8_t>((image[p] & 0xE7) | (value.Int << 3));
    Encode();
}

ECVariant CEA861::DecodeVicLen(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfInt(VicCount(image));
}

void CEA861::EncodeVicLen(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int p = HdmiVideoOffset(image);
    if (value.Int < 0 || value.Int > 7) {
        Refuse("0-7");
        return;
    }
    if (!InBlock(image, p + 1)) {
        Message("Error writing VIC", EC_LEVEL_ERROR);
        return;
    }
    const int m = VicCount(image);
    if (value.Int != m) {
        const int newLength = ResizedLength(image, p + 2, m, value.Int);
        if (newLength > 31)
            Message(ECFormat("Insufficient space - VSDB max. length (31 bytes) Exceeded by %d bytes", newLength - 31),
                    EC_LEVEL_ERROR);
        else if (Resize(image, p + 2, m, value.Int) < 0)
            Message("Error writing VIC", EC_LEVEL_ERROR);
        else
            image[p + 1] = static_cast<uint8_t>((image[p + 1] & 0x1F) | (value.Int << 5));
    }
    Encode();
}

ECVariant CEA861::DecodeAdditional3d(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfInt(Len3d(image) - All3dSize(image));
}

void CEA861::EncodeAdditional3d(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int p = HdmiVideoOffset(image);
    const int start = Hdmi3dEntryOffset(image, -1);
    if (!InBlock(image, p + 1) || start < 0) {
        Message("Error writing Additional 3D format info length field", EC_LEVEL_ERROR);
        return;
    }
    const int length = Length(image);
    const int d = value.Int - (Len3d(image) - All3dSize(image));
    const int newLength = length + d;
    // Only whole entries may go: the new end must fall on an entry boundary.
    bool fits = value.Int >= 0 && newLength >= length;
    for (int pos = start; !fits && value.Int >= 0;) {
        if (newLength + 1 == pos)
            fits = true;
        if (pos > length)
            break;
        pos += (image[pos] & 0x08) ? 2 : 1;
    }
    if (!fits || newLength < start - 1) {
        Message(ECFormat("Structural sanity test: Length %d is invalid for this structure.", value.Int),
                EC_LEVEL_ERROR);
        return;
    }
    if (newLength > 31) {
        Message(ECFormat("Insufficient space - VSDB max. length (31 bytes) Exceeded by %d bytes", newLength - 31),
                EC_LEVEL_ERROR);
        return;
    }
    for (int i = length + 1; i <= newLength; ++i)
        image[i] = 0;
    image[0] = static_cast<uint8_t>((image[0] & 0xE0) | newLength);
    const int n = ((Len3d(image) + d) % 32 + 32) % 32;
    image[p + 1] = static_cast<uint8_t>((image[p + 1] & 0xE0) | n);
    Encode();
}

ECVariant CEA861::DecodeHdmiVideoReserved(int32_t, uint8_t* image, EntryInfo&)
{
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p)) {
        Message("Error reading Reserved bits field", EC_LEVEL_ERROR);
        return ECVariant::OfText("");
    }
    return ECVariant::OfText((image[p] & 0x07) ? "Bad" : "Good");
}

void CEA861::EncodeHdmiVideoReserved(int32_t, uint8_t* image, EntryInfo&, const ECVariant&)
{
    const int p = HdmiVideoOffset(image);
    if (!InBlock(image, p)) {
        Message("Error writing Reserved bits field", EC_LEVEL_ERROR);
        return;
    }
    image[p] = static_cast<uint8_t>(image[p] & 0xF8);
    Encode();
}

// 3D_MASK bit i and 3D_Structure_ALL bit i: byte and bit within it.
static int MaskByte(const uint8_t* image, int base, int bit)
{
    const int s = Hdmi3dAllOffset(image);
    return s < 0 ? -1 : s + base + (bit < 8 ? 1 : 0);
}

ECVariant CEA861::Decode3dMask(int32_t param, uint8_t* image, EntryInfo&)
{
    const int pos = MaskByte(image, 2, param);
    if (!InBlock(image, pos)) {
        Message("Error reading 3D mask bit", EC_LEVEL_ERROR);
        return ECVariant::OfBool(0);
    }
    return ECVariant::OfBool((image[pos] >> (param % 8)) & 1);
}

void CEA861::Encode3dMask(int32_t param, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int pos = MaskByte(image, 2, param);
    if (!InBlock(image, pos)) {
        Message("Error writing 3D mask bit", EC_LEVEL_ERROR);
        return;
    }
    image[pos] = static_cast<uint8_t>((image[pos] & ~(1 << (param % 8))) | ((value.Int & 1) << (param % 8)));
    Encode();
}

ECVariant CEA861::Decode3dAll(int32_t param, uint8_t* image, EntryInfo&)
{
    const int pos = MaskByte(image, 0, param);
    if (!InBlock(image, pos)) {
        Message("Error reading 3D structure bit", EC_LEVEL_ERROR);
        return ECVariant::OfBool(0);
    }
    return ECVariant::OfBool((image[pos] >> (param % 8)) & 1);
}

void CEA861::Encode3dAll(int32_t param, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int pos = MaskByte(image, 0, param);
    if (!InBlock(image, pos)) {
        Message("Error writing 3D structure bit", EC_LEVEL_ERROR);
        return;
    }
    image[pos] = static_cast<uint8_t>((image[pos] & ~(1 << (param % 8))) | ((value.Int & 1) << (param % 8)));
    Encode();
}

ECVariant CEA861::Decode3dAllReserved(int32_t, uint8_t* image, EntryInfo&)
{
    const int s = Hdmi3dAllOffset(image);
    if (!InBlock(image, s + 1)) {
        Message("Error reading 3D structure reserved bits", EC_LEVEL_ERROR);
        return ECVariant::OfText("Unkown");
    }
    return ECVariant::OfText(image[s] > 1 || (image[s + 1] & 0xBE) ? "Bad" : "Good");
}

void CEA861::Encode3dAllReserved(int32_t, uint8_t* image, EntryInfo&, const ECVariant&)
{
    const int s = Hdmi3dAllOffset(image);
    if (!InBlock(image, s + 1)) {
        Message("Error writing 3D structure reserved bits", EC_LEVEL_ERROR);
        return;
    }
    image[s] = static_cast<uint8_t>(image[s] & 0x01);
    image[s + 1] = static_cast<uint8_t>(image[s + 1] & 0x41);
    Encode();
}

ECVariant CEA861::DecodeHdmiVic(int32_t param, uint8_t* image, EntryInfo&)
{
    const int v = HdmiVicOffset(image);
    if (v < 0 || !InBlock(image, v + param)) {
        Message("Error reading VIC", EC_LEVEL_ERROR);
        return NoText(-1);
    }
    return NoText(image[v + param]);
}

void CEA861::EncodeHdmiVic(int32_t param, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int v = HdmiVicOffset(image);
    if (v < 0 || !InBlock(image, v + param)) {
        Message("Error writing VIC", EC_LEVEL_ERROR);
        return;
    }
    if (value.Int < 0 || value.Int >= kHdmiVicNames) {
        Refuse(ECFormat("0-%d", kHdmiVicNames - 1));
        return;
    }
    image[v + param] = static_cast<uint8_t>(value.Int);
    Encode();
}

ECVariant CEA861::Decode2dVicOrder(int32_t param, uint8_t* image, EntryInfo&)
{
    const int pos = Hdmi3dEntryOffset(image, param);
    if (pos < 0) {
        Message("Error reading 2D_VIC_Order_X field", EC_LEVEL_ERROR);
        return ECVariant::OfInt(0);
    }
    return ECVariant::OfInt(image[pos] >> 4);
}

void CEA861::Encode2dVicOrder(int32_t param, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int pos = Hdmi3dEntryOffset(image, param);
    if (pos < 0) {
        Message("Error writing 2D_VIC_Order_X field", EC_LEVEL_ERROR);
        return;
    }
    image[pos] = static_cast<uint8_t>((image[pos] & 0x0F) | ((value.Int & 0x0F) << 4));
    Encode();
}

ECVariant CEA861::Decode3dStructure(int32_t param, uint8_t* image, EntryInfo&)
{
    const int pos = Hdmi3dEntryOffset(image, param);
    if (pos < 0) {
        Message("Error reading 3D_Structure_X field", EC_LEVEL_ERROR);
        return ECVariant::OfText("");
    }
    switch (image[pos] & 0x0F) {
        case 0:
            return NoText(0);
        case 6:
            return NoText(1);
        case 8:
            return NoText(2);
        default:
            return ECVariant::OfText("Invalid");
    }
}

void CEA861::Encode3dStructure(int32_t param, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    static constexpr uint8_t kCodes[3] = {0, 6, 8};
    const int pos = Hdmi3dEntryOffset(image, param);
    const int p = HdmiVideoOffset(image);
    if (pos < 0 || p < 0) {
        Message("Error reading 3D_Structure_X field", EC_LEVEL_ERROR);
        return;
    }
    if (value.Int < 0 || value.Int > 2) {
        Refuse("0-2");
        return;
    }
    const int code = kCodes[value.Int];
    const int current = image[pos] & 0x0F;
    if (current == 8 && code != 8) {
        // A detail byte cut off by the block's end is not there to remove.
        const int before = Length(image);
        if (Resize(image, pos + 1, 1, 0) >= 0 && Length(image) < before)
            image[p + 1] = static_cast<uint8_t>((image[p + 1] & 0xE0) | ((Len3d(image) + 31) % 32));
    } else if (current != 8 && code == 8) {
        if (Length(image) >= 31) {
            Message("Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte", EC_LEVEL_ERROR);
            return;
        }
        Resize(image, pos + 1, 0, 1);
        image[p + 1] = static_cast<uint8_t>((image[p + 1] & 0xE0) | ((Len3d(image) + 1) % 32));
    }
    image[pos] = static_cast<uint8_t>((image[pos] & 0xF0) | code);
    Encode();
}

ECVariant CEA861::Decode3dDetail(int32_t param, uint8_t* image, EntryInfo&)
{
    const int pos = Hdmi3dEntryOffset(image, param);
    if (pos < 0 || !InBlock(image, pos + 1)) {
        Message("Error reading 3D_Detail_X field", EC_LEVEL_ERROR);
        return ECVariant::OfInt(0);
    }
    return ECVariant::OfInt(image[pos + 1] >> 4);
}

void CEA861::Encode3dDetail(int32_t param, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int pos = Hdmi3dEntryOffset(image, param);
    if (pos < 0 || !InBlock(image, pos + 1)) {
        Message("Error writing 3D_Detail_X field", EC_LEVEL_ERROR);
        return;
    }
    image[pos + 1] = static_cast<uint8_t>((image[pos + 1] & 0x0F) | ((value.Int & 0x0F) << 4));
    Encode();
}

ECVariant CEA861::Decode3dDetailReserved(int32_t param, uint8_t* image, EntryInfo&)
{
    const int pos = Hdmi3dEntryOffset(image, param);
    if (pos < 0 || !InBlock(image, pos + 1)) {
        Message("Error reading 3D_Reserved_X field", EC_LEVEL_ERROR);
        return ECVariant::OfBool(0);
    }
    return ECVariant::OfBool((image[pos + 1] & 0x0F) == 0 ? 1 : 0);
}

void CEA861::Encode3dDetailReserved(int32_t param, uint8_t* image, EntryInfo&, const ECVariant&)
{
    const int pos = Hdmi3dEntryOffset(image, param);
    if (pos < 0 || !InBlock(image, pos + 1)) {
        Message("Error writing 3D_Reserved_X field", EC_LEVEL_ERROR);
        return;
    }
    image[pos + 1] = static_cast<uint8_t>(image[pos + 1] & 0xF0);
    Encode();
}
