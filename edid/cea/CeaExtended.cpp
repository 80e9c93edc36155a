// Data blocks with tag 7, chosen by their extended tag code in byte 1.
#include "edid/cea/CEA861.h"

#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

namespace {

constexpr auto kBit = &CeaPlainDecode<&DecodeBit>;
constexpr auto kBitRepack = &CeaEncode<&CEA861::EncodeBitRepack>;
constexpr const char* kScanList =
    "No Data\r\nAlways Overscanned\r\nAlways Underscanned\r\nOver- and Underscan supported";

const ECFieldRow kVideoCapabilityRows[] = {
    {ECT_KIND_SELECTION, "Quantization range", 2, 7, "No Data\r\nSelectable", "QY",
     &CeaDecode<&CEA861::DecodeQuantization>, &CeaEncode<&CEA861::EncodeQuantization>},
    {ECT_KIND_SELECTION, "Quantization range", 2, 6, "No Data\r\nSelectable", "QS",
     &CeaDecode<&CEA861::DecodeQuantization>, &CeaEncode<&CEA861::EncodeQuantization>},
    {ECT_KIND_SELECTION, "PT Overscan / Underscan behaviour", 2, 0x30, kScanList, "", &CeaPlainDecode<&DecodeBitRange>,
     &CeaEncode<&CEA861::EncodeBitRangeRepack>},
    {ECT_KIND_SELECTION, "IT Overscan / Underscan behaviour", 2, 0x0C, kScanList, "", &CeaPlainDecode<&DecodeBitRange>,
     &CeaEncode<&CEA861::EncodeBitRangeRepack>},
    {ECT_KIND_SELECTION, "CE Overscan / Underscan behaviour", 2, 0x03, kScanList, "", &CeaPlainDecode<&DecodeBitRange>,
     &CeaEncode<&CEA861::EncodeBitRangeRepack>},
};

const ECFieldRow kVendorIdRow{ECT_KIND_HEX,
                              "IEEE Registration Identifier",
                              2,
                              0,
                              "%.6x",
                              "0-16777215",
                              &CeaDecode<&CEA861::DecodeIeee>,
                              &CeaEncode<&CEA861::EncodeIeee>};
const ECFieldRow kVendorSizeRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                                "Payload size",
                                0,
                                0,
                                "",
                                "0-27 bytes",
                                &CeaDecode<&CEA861::DecodeLength>,
                                &CeaEncode<&CEA861::EncodeExtVendorSize>};

const ECFieldRow kColorimetryRows[] = {
    {ECT_KIND_BIT, "SD Colorimetry [IEC 61966-2-4]", 2, 0, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "HD Colorimetry [IEC 61966-2-4]", 2, 1, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Colorimetry based on IEC 61966-2-1/Amendment 1", 2, 2, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Colorimetry based on IEC 61966-2-5 [33], Annex A", 2, 3, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Colorimetry based on IEC 61966-2-5 [33]", 2, 4, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Metadata profile (3)", 3, 3, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Metadata profile (2)", 3, 2, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Metadata profile (1)", 3, 1, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Metadata profile (0)", 3, 0, " supported", "", kBit, kBitRepack},
    {ECT_KIND_COMPUTED, "Reserved bits", 2, 0, "", "", &CeaDecode<&CEA861::DecodeColorimetryReserved>,
     &CeaEncode<&CEA861::EncodeColorimetryReserved>},
};

const ECFieldRow kRawSizeRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                             "",
                             0,
                             0,
                             "",
                             "0-29",
                             &CeaDecode<&CEA861::DecodeRawSize>,
                             &CeaEncode<&CEA861::EncodeRawSize>};

const char* RawSizeName(unsigned tag)
{
    switch (tag) {
        case 3:
            return "[Not supported] VESA Video Data Block size";
        case 4:
            return "[Not supported] HDMI Video Data Block size";
        case 16:
            return "[Not supported] CEA Misc audio";
        case 18:
            return "[Not supported] HDMI Audio data block";
        default:
            return "[Not supported] Reserved data block size";
    }
}

int Length(const uint8_t* image)
{
    return image[0] & 0x1F;
}

}  // namespace

void CEA861::BuildExtendedDataBlock(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    const unsigned tag = image[1];
    if (tag == 0) {
        for (const ECFieldRow& row : kVideoCapabilityRows)
            Add(&entry, row, image);
    } else if (tag == 1 || tag == 17) {
        Add(&entry, kVendorIdRow, image);
        BuildExtendedVendorPayloadBytes(
            *Add(&entry, kVendorSizeRow, image, ECRethink::Bind<&CEA861::BuildExtendedVendorPayloadBytes>(this)));
    } else if (tag == 2) {
        BuildVddi(entry);
    } else if (tag == 5) {
        for (const ECFieldRow& row : kColorimetryRows)
            Add(&entry, row, image);
    } else {
        BuildExtendedRawBytesFor(entry);
    }
}

void CEA861::BuildExtendedRawBytesFor(ECEntry& entry)
{
    uint8_t* image = entry.GetData();
    BuildExtendedRawBytes(*AddNamed(&entry, kRawSizeRow, RawSizeName(image[1]), image, 0,
                                    ECRethink::Bind<&CEA861::BuildExtendedRawBytes>(this)));
}

void CEA861::BuildExtendedVendorPayloadBytes(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    for (int i = 0; i <= Length(image) - 5; ++i)
        AddNamed(&entry, kCeaDataByteRow, ECFormat("Payload Byte %d", i), image + 5 + i, kCeaDataByteRow.Param);
}

void CEA861::BuildExtendedRawBytes(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    for (int i = 0; i <= Length(image) - 3; ++i)
        AddNamed(&entry, kCeaDataByteRow, ECFormat("Data Byte %d", i), image + 2 + i, kCeaDataByteRow.Param);
}

ECVariant CEA861::DecodeQuantization(int32_t param, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfText(((data[0] >> param) & 1) ? "Selectable" : "No Data");
}

void CEA861::EncodeQuantization(int32_t param, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 1) {
        Refuse("0-1");
        return;
    }
    data[0] = static_cast<uint8_t>((data[0] & ~(1 << param)) | (value.Int << param));
    Encode();
}

ECVariant CEA861::DecodeIeee(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfInt(data[0] | (data[1] << 8) | (data[2] << 16));
}

void CEA861::EncodeIeee(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 0xFFFFFF) {
        Refuse("0-16777215");
        return;
    }
    data[0] = static_cast<uint8_t>(value.Int & 0xFF);
    data[1] = static_cast<uint8_t>((value.Int >> 8) & 0xFF);
    data[2] = static_cast<uint8_t>((value.Int >> 16) & 0xFF);
    Encode();
}

void CEA861::EncodeExtVendorSize(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 4 || value.Int > 31) {
        Refuse("4-31");
        return;
    }
    image[0] = static_cast<uint8_t>((image[0] & 0xE0) | value.Int);
}

ECVariant CEA861::DecodeColorimetryReserved(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfText((data[0] & 0xE0) == 0 && (data[1] & 0xF0) == 0 ? "Good" : "Bad");
}

void CEA861::EncodeColorimetryReserved(int32_t, uint8_t* data, EntryInfo&, const ECVariant&)
{
    data[0] = static_cast<uint8_t>(data[0] & 0x1F);
    data[1] = static_cast<uint8_t>(data[1] & 0x0F);
    Encode();
}

ECVariant CEA861::DecodeRawSize(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfInt(Length(image) - 2);
}

void CEA861::EncodeRawSize(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 29) {
        Refuse("0-29");
        return;
    }
    image[0] = static_cast<uint8_t>((image[0] & 0xE0) | (value.Int + 2));
}
