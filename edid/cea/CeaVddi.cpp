// The VESA video display device data block (extended tag 2).
#include "edid/cea/CEA861.h"

#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <cmath>
#include <string>

namespace {

constexpr auto kBit = &CeaPlainDecode<&DecodeBit>;
constexpr auto kBitRepack = &CeaEncode<&CEA861::EncodeBitRepack>;
// Fields that are a bit range of one byte: Byte is its byte, Param its mask.
constexpr auto kMasked = &CeaPlainDecode<&DecodeBitRange>;
constexpr auto kMaskedSet = &CeaEncode<&CEA861::EncodeBitRangeRepack>;

constexpr const char* kInterfaceList =
    "Analog\r\nLVDS\r\nRSDS\r\nDVI-D\r\nDVI-I (Analog)\r\nDVI-I (Digital)\r\nHDMI-A\r\n"
    "HDMI-B\r\nMDDI\r\nDisplay Port\r\nIEEE-1394\r\nM1 (Analog)\r\nM1 (Digital)";
// The low nibble of byte 2 each interface item writes.
constexpr uint8_t kInterfaceNibble[13] = {0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1};
constexpr const char* kSubpixelList =
    "(0) Not defined\r\n(1) RGB Vertical Stripes\r\n(2) RGB Horizontal stripes\r\n"
    "(3) Vertical stripes (Order = chromasity order)\r\n(4) Horizontal stripes (Order = chromasity order)\r\n"
    "(5) Quad subpixels (Red, Green, Green Blue)\r\n(6) Quad subpixels (Green, Blue, Red, Greed)\r\n"
    "(7) Delta (triad) RGB subpixels\r\n(8) Mosaic (other)\r\n(9) Four colours (RGBlue + Other; Order as with "
    "chromasity)\r\n(10) Five subpixels (Order as with chromasity)\r\n(11) Six subpixels (Order as with "
    "chromasity)\r\n(12) Clairvoyante, Inc. PenTile Matrix(tm) Layout";

constexpr uint32_t kSel = ECT_KIND_SELECTION;
constexpr uint32_t kInt = ECT_KIND_INTEGER;

const ECFieldRow kInterfaceRow{kSel | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                               "Interface Type",
                               0,
                               0,
                               kInterfaceList,
                               "",
                               &CeaDecode<&CEA861::DecodeInterface>,
                               &CeaEncode<&CEA861::EncodeInterface>};
const ECFieldRow kHeadRows[] = {
    {ECT_KIND_TEXT, "Version", 0, 0, "", "", &CeaDecode<&CEA861::DecodeVddiVersion>,
     &CeaEncode<&CEA861::EncodeVddiVersion>},
    {kSel, "Content protection support", 4, 0xFF, "None supported\r\nHDCP\r\nDTCP\r\nDPCP (DisplayPort)", "", kMasked,
     kMaskedSet},
    {kInt, "Minimum lane/channel clock frequency", 5, 0xFC, "", "0-63MHz", kMasked, kMaskedSet},
    {kInt, "Maximum lane/channel clock frequency", 0, 0, "", "0-1023MHz", &CeaDecode<&CEA861::DecodeMaxClock>,
     &CeaEncode<&CEA861::EncodeMaxClock>},
    {kInt, "Native horizontal resolution", 7, 0, "", "0-65535", &CeaDecode<&CEA861::DecodeResolution>,
     &CeaEncode<&CEA861::EncodeResolution>},
    {kInt, "Native Vertical resolution", 9, 0, "", "0-65535", &CeaDecode<&CEA861::DecodeResolution>,
     &CeaEncode<&CEA861::EncodeResolution>},
    {ECT_KIND_TEXT, "Aspect Ratio", 0, 0, "", "1:1 -> 3.54:1", &CeaDecode<&CEA861::DecodeAspect>,
     &CeaEncode<&CEA861::EncodeAspect>},
    {kSel, "Default orientation", 12, 0xC0, "Landscape\r\nPortrait\r\nNot fixed\r\nUndefined", "", kMasked, kMaskedSet},
    {kSel, "Rotation capabilites", 12, 0x30,
     "No rotation\r\n90 degrees clockwise\r\n90 degrees counterclockwise\r\n90 degrees either direction", "", kMasked,
     kMaskedSet},
    {kSel, "'Zero pixel' position", 12, 0x0C,
     "Upper left corner\r\nUpper right corner\r\nLower left corner\r\nLower right corner", "", kMasked, kMaskedSet},
    {kSel, "Scan direction", 12, 0x03, "Not defined\r\nScan along long axis\r\nScan along short axis", "", kMasked,
     kMaskedSet},
    {kSel, "Subpixel information (Layout/Configuration)", 13, 0xFF, kSubpixelList, "", kMasked, kMaskedSet},
    {ECT_KIND_REAL, "Horizontal pixel pitch", 14, 0, "%.2f", "0.00 - 2.55mm", &CeaDecode<&CEA861::DecodePitch>,
     &CeaEncode<&CEA861::EncodePitch>},
    {ECT_KIND_REAL, "Vertical pixel pitch", 15, 0, "%.2f", "0.00 - 2.55mm", &CeaDecode<&CEA861::DecodePitch>,
     &CeaEncode<&CEA861::EncodePitch>},
};
const ECFieldRow kGroupRow{ECT_KIND_GROUP | ECT_READ_ONLY, "", 0, 0, "", "", nullptr, nullptr};
const ECFieldRow kMiscRows[] = {
    {ECT_KIND_BIT, "Temporal dithering", 16, 7, " used", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Spatial dithering", 16, 6, " used", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Direct drive", 16, 5, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Overdrive not recommended", 16, 4, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Deinterlacing", 16, 3, " supported", "", kBit, kBitRepack},
    {ECT_KIND_COMPUTED, "Reserved bits", 16, 0x07, "", "", &CeaPlainDecode<&DecodeReservedBits>,
     &CeaEncode<&CEA861::EncodeClearBitsRepack>},
};
const ECFieldRow kAudioRows[] = {
    {ECT_KIND_BIT, "Audio support on video interface", 17, 7, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Separate audio inputs provided", 17, 6, "", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "Audio input override", 17, 5, "", "", kBit, kBitRepack},
    {ECT_KIND_COMPUTED, "Reserved bits", 17, 0x1F, "", "", &CeaPlainDecode<&DecodeReservedBits>,
     &CeaEncode<&CEA861::EncodeClearBitsRepack>},
};
const ECFieldRow kTailRows[] = {
    {kInt, "Audio delay", 0, 0, "", "-254 - 254ms", &CeaDecode<&CEA861::DecodeAudioDelay>,
     &CeaEncode<&CEA861::EncodeAudioDelay>},
    {kSel, "Framerate conversion", 19, 0xC0,
     "No conversion hardware\r\nSingle framebuffer or similar\r\nDouble buffering or similar\r\nConversion with "
     "intraframe interpolation",
     "", kMasked, kMaskedSet},
    {kInt, "Framerate deviation", 19, 0x3F, "", "0-63 FPS", kMasked, kMaskedSet},
    {kInt, "Native framerate", 20, 0xFF, "", "0-255 FPS", kMasked, kMaskedSet},
    {kInt, "Interface colordepth", 21, 0xF0, "", "0-15 bits per color", kMasked, kMaskedSet},
    {kInt, "Display colordepth", 21, 0x0F, "", "0-15 bits per color", kMasked, kMaskedSet},
};
const ECFieldRow kPrimaryCountRow{kInt | ECT_RETHINK_ON_SET,
                                  "Number of additional primary colors",
                                  0,
                                  0,
                                  "",
                                  "0-3",
                                  &CeaDecode<&CEA861::DecodePrimaryCount>,
                                  &CeaEncode<&CEA861::EncodePrimaryCount>};
const ECFieldRow kEndRows[] = {
    {kSel, "Response time direction", 30, 0x80, "Black to white\r\nWhite to black", "", kMasked, kMaskedSet},
    {kInt, "Response time", 30, 0x7F, "", "ms", kMasked, kMaskedSet},
    {kInt, "Horizontal overscan", 31, 0xF0, "", "0-15%", kMasked, kMaskedSet},
    {kInt, "Vertical overscan", 31, 0x0F, "", "0-15%", kMasked, kMaskedSet},
};

const ECFieldRow kAnalogRow{kSel,
                            "Analog interface type",
                            2,
                            0x0F,
                            "15HD/VGA (VESA EDDC std. pinout)\r\nVESA NAVI-V (15HD)\r\nVESA NAVI-D",
                            "",
                            &CeaDecode<&CEA861::DecodeLanes>,
                            &CeaEncode<&CEA861::EncodeLanes>};
const ECFieldRow kLanesRow{
    ECT_KIND_SELECTION_TEXT,         "Lanes / Channels", 2, 0x0F, "", "", &CeaDecode<&CEA861::DecodeLanes>,
    &CeaEncode<&CEA861::EncodeLanes>};
const ECFieldRow kCoordinateRow{
    ECT_KIND_REAL, "", 0, 0, "", "0-1", &CeaDecode<&CEA861::DecodeCoordinate>, &CeaEncode<&CEA861::EncodeCoordinate>};
const ECFieldRow kPrimaryReservedRow{ECT_KIND_COMPUTED,
                                     "Reserved bits",
                                     0,
                                     0,
                                     "",
                                     "",
                                     &CeaDecode<&CEA861::DecodePrimaryReserved>,
                                     &CeaEncode<&CEA861::EncodePrimaryReserved>};

// Where the low two bits of a coordinate live: (byte, shift) by param 24 to 29.
void LowBits(int32_t param, int& byte, int& shift)
{
    byte = param < 28 ? 22 : 23;
    shift = 6 - 2 * ((param - 24) % 4);
}

// Bits of the primaries a count of n leaves out (bytes 22 to 29 as masks).
void AbsentMasks(int n, uint8_t masks[8])
{
    for (int i = 0; i < 8; ++i)
        masks[i] = 0;
    masks[1] = 0xF0;  // byte 23: primary 6 low bits
    if (n == 3)
        masks[1] = 0;
    if (n <= 2) {
        masks[6] = masks[7] = 0xFF;
    }
    if (n <= 1) {
        masks[0] |= 0x0F;
        masks[4] = masks[5] = 0xFF;
    }
    if (n == 0) {
        masks[0] = 0xFF;
        masks[2] = masks[3] = 0xFF;
    }
}

}  // namespace

void CEA861::BuildVddi(ECEntry& entry)
{
    uint8_t* image = entry.GetData();
    BuildInterfaceSubfield(*Add(&entry, kInterfaceRow, image, ECRethink::Bind<&CEA861::BuildInterfaceSubfield>(this)));
    for (const ECFieldRow& row : kHeadRows)
        Add(&entry, row, image);
    ECEntry* misc = AddNamed(&entry, kGroupRow, "Misc. display caps.", image, 0);
    for (const ECFieldRow& row : kMiscRows)
        Add(misc, row, image);
    ECEntry* audio = AddNamed(&entry, kGroupRow, "Audio flags", image, 0);
    for (const ECFieldRow& row : kAudioRows)
        Add(audio, row, image);
    for (const ECFieldRow& row : kTailRows)
        Add(&entry, row, image);
    BuildAdditionalPrimaries(
        *Add(&entry, kPrimaryCountRow, image, ECRethink::Bind<&CEA861::BuildAdditionalPrimaries>(this)));
    for (const ECFieldRow& row : kEndRows)
        Add(&entry, row, image);
}

void CEA861::BuildInterfaceSubfield(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    switch (image[2] >> 4) {
        case 0:
            Add(&entry, kAnalogRow, image);
            break;
        case 1:
        case 2:
            AddNamed(&entry, kLanesRow, kLanesRow.Name, image, kLanesRow.Param)->GetInfo().List =
                "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n15";
            break;
        case 3:
        case 5:
        case 8:
        case 12:
            AddNamed(&entry, kLanesRow, kLanesRow.Name, image, kLanesRow.Param)->GetInfo().List = "1\r\n2";
            break;
        case 9:
            AddNamed(&entry, kLanesRow, kLanesRow.Name, image, kLanesRow.Param)->GetInfo().List = "1\r\n2\r\n4";
            break;
        default:
            break;
    }
}

void CEA861::BuildAdditionalPrimaries(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    const int n = image[23] & 0x03;
    for (int primary = 6; primary >= 4; --primary) {
        if (n < primary - 3)
            continue;
        const int p = 24 + 2 * (primary - 4);
        AddNamed(&entry, kCoordinateRow, ECFormat("Primary color %d, X coordinate", primary), image, p);
        AddNamed(&entry, kCoordinateRow, ECFormat("Primary color %d, Y coordinate", primary), image, p + 1);
    }
    Add(&entry, kPrimaryReservedRow, image);
}

ECVariant CEA861::DecodeInterface(int32_t, uint8_t* image, EntryInfo&)
{
    const int code = image[2] >> 4;
    return ECVariant::OfText(code < 13 ? ECListItem(kInterfaceList, code) : "RESERVED");
}

void CEA861::EncodeInterface(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 12) {
        Refuse("0-12");
        return;
    }
    image[2] = static_cast<uint8_t>((value.Int << 4) | kInterfaceNibble[value.Int]);
    Encode();
}

ECVariant CEA861::DecodeLanes(int32_t, uint8_t* data, EntryInfo& info)
{
    const int v = data[0] & 0x0F;
    if ((info.Flags & ECT_KIND_MASK) == ECT_KIND_SELECTION_TEXT)
        return ECVariant::OfText(ECFormat("%d", v));
    return ECVariant::OfText(v <= 2 ? ECListItem(info.List, v) : "RESERVED");
}

void CEA861::EncodeLanes(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 15) {
        Refuse("0-15");
        return;
    }
    data[0] = static_cast<uint8_t>((data[0] & 0xF0) | value.Int);
    Encode();
}

ECVariant CEA861::DecodeVddiVersion(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfText(ECFormat("%d.%d", image[3] >> 4, image[3] & 0x0F));
}

void CEA861::EncodeVddiVersion(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const std::string& text = value.Text;
    const size_t dot = text.find('.');
    const int version = ECLeadingInt(text.substr(0, dot));
    const int revision = dot == std::string::npos ? 0 : ECLeadingInt(text.substr(dot + 1));
    if (version < 0 || version > 15) {
        Message("Version out of range - Possible range 0-15", EC_LEVEL_ERROR);
        return;
    }
    if (revision < 0 || revision > 15) {
        Message("Revision out of range - Possible range 0-15", EC_LEVEL_ERROR);
        return;
    }
    image[3] = static_cast<uint8_t>((version << 4) | revision);
    Encode();
}

ECVariant CEA861::DecodeMaxClock(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfInt((image[5] & 0x03) * 256 + image[6]);
}

void CEA861::EncodeMaxClock(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 1023) {
        Refuse("0-1023MHz");
        return;
    }
    image[5] = static_cast<uint8_t>((image[5] & 0xFC) | (value.Int >> 8));
    image[6] = static_cast<uint8_t>(value.Int & 0xFF);
    Encode();
}

ECVariant CEA861::DecodeResolution(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfInt(data[0] + 256 * data[1]);
}

void CEA861::EncodeResolution(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 65535) {
        Refuse("0-65535");
        return;
    }
    data[0] = static_cast<uint8_t>(value.Int & 0xFF);
    data[1] = static_cast<uint8_t>(value.Int >> 8);
    Encode();
}

ECVariant CEA861::DecodeAspect(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfText(ECFormat("%.2f:1", (image[11] + 100) * 0.01));
}

void CEA861::EncodeAspect(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const std::string& text = value.Text;
    const size_t colon = text.find(':');
    const double a = ECLeadingReal(text.substr(0, colon));
    const double b = colon == std::string::npos ? 0.0 : ECLeadingReal(text.substr(colon + 1));
    if (a == 0.0 || b == 0.0) {
        Message("Invalid Aspect ratio - Enter aspect as <value>:<value>", EC_LEVEL_ERROR);
        return;
    }
    if (a < b) {
        Message("The left value must be greater than right value", EC_LEVEL_ERROR);
        return;
    }
    const double r = a / b;
    if (!(r >= 1.0 && r <= 3.55)) {
        Message("Out of range - Aspect must be in range of 1:1 to 3.55:1", EC_LEVEL_ERROR);
        return;
    }
    image[11] = static_cast<uint8_t>(static_cast<int>((r - 0.995) * 100));
    Encode();
}

ECVariant CEA861::DecodePitch(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfReal(data[0] * 0.01);
}

void CEA861::EncodePitch(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    const double x = value.Real;
    if (!(x >= 0.0 && x <= 2.55)) {
        Message("Out of range - Possible range 0.00-2.55mm", EC_LEVEL_ERROR);
        return;
    }
    data[0] = static_cast<uint8_t>(static_cast<int>(x * 100 + 0.5));
    Encode();
}

ECVariant CEA861::DecodeAudioDelay(int32_t, uint8_t* image, EntryInfo&)
{
    const int magnitude = 2 * (image[18] & 0x7F);
    return ECVariant::OfInt((image[18] & 0x80) ? magnitude : -magnitude);
}

void CEA861::EncodeAudioDelay(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int v = value.Int;
    if (v < -254 || v > 254) {
        Message("Out of range - Possible range -254-254ms", EC_LEVEL_ERROR);
        return;
    }
    image[18] = static_cast<uint8_t>(v >= 0 ? (0x80 | (v / 2)) : (-v) / 2);
    Encode();
}

ECVariant CEA861::DecodePrimaryCount(int32_t, uint8_t* image, EntryInfo&)
{
    return ECVariant::OfInt(image[23] & 0x03);
}

void CEA861::EncodePrimaryCount(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const int n = value.Int;
    if (n < 0 || n > 3) {
        Refuse("0-3");
        Encode();
        return;
    }
    uint8_t masks[8];
    AbsentMasks(n, masks);
    masks[1] = static_cast<uint8_t>(masks[1] & 0xF0);  // bits 3-2 stay for their own repair
    for (int i = 0; i < 8; ++i)
        image[22 + i] = static_cast<uint8_t>(image[22 + i] & ~masks[i]);
    image[23] = static_cast<uint8_t>((image[23] & 0xFC) | n);
    Encode();
}

ECVariant CEA861::DecodeCoordinate(int32_t param, uint8_t* image, EntryInfo&)
{
    int byte = 0;
    int shift = 0;
    LowBits(param, byte, shift);
    const int c = image[param] * 4 + ((image[byte] >> shift) & 3);
    return ECVariant::OfReal(std::floor(c / 1024.0 * 1000 + 0.5) * 0.001);
}

void CEA861::EncodeCoordinate(int32_t param, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    const double x = value.Real;
    if (!(x >= 0.0 && x <= 1.0)) {
        Message("Out of range - Possible range 0.000 - 1.000", EC_LEVEL_ERROR);
        return;
    }
    // The top of the range rounds to 1024, which ten bits cannot hold.
    const int c = std::min(static_cast<int>(x * 1024 + 0.5), 1023);
    int byte = 0;
    int shift = 0;
    LowBits(param, byte, shift);
    image[param] = static_cast<uint8_t>(c >> 2);
    image[byte] = static_cast<uint8_t>((image[byte] & ~(3 << shift)) | ((c & 3) << shift));
    Encode();
}

ECVariant CEA861::DecodePrimaryReserved(int32_t, uint8_t* image, EntryInfo&)
{
    uint8_t masks[8];
    AbsentMasks(image[23] & 0x03, masks);
    masks[1] = static_cast<uint8_t>(masks[1] | 0x0C);
    bool clear = true;
    for (int i = 0; i < 8; ++i)
        clear = clear && (image[22 + i] & masks[i]) == 0;
    return ECVariant::OfText(clear ? "Good" : "Bad");
}

void CEA861::EncodePrimaryReserved(int32_t, uint8_t* image, EntryInfo&, const ECVariant&)
{
    uint8_t masks[8];
    AbsentMasks(image[23] & 0x03, masks);
    masks[1] = static_cast<uint8_t>(masks[1] | 0x0C);
    for (int i = 0; i < 8; ++i)
        image[22 + i] = static_cast<uint8_t>(image[22 + i] & ~masks[i]);
    Encode();
}
