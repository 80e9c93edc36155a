// Audio, video, speaker allocation, vendor and VESA DTC data blocks.
#include "edid/cea/CEA861.h"

#include "edid/cea/CeaTables.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

namespace {

constexpr auto kBit = &CeaPlainDecode<&DecodeBit>;
constexpr auto kBitRepack = &CeaEncode<&CEA861::EncodeBitRepack>;

const ECFieldRow kSadCountRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                              "Audio Data Block count",
                              0,
                              0,
                              "",
                              "1-10",
                              &CeaDecode<&CEA861::DecodeSadCount>,
                              &CeaEncode<&CEA861::EncodeSadCount>};
const ECFieldRow kAudioFormatRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET,
                                 "Audio Format",
                                 0,
                                 0,
                                 kAudioFormatList,
                                 "",
                                 &CeaDecode<&CEA861::DecodeAudioFormat>,
                                 &CeaEncode<&CEA861::EncodeAudioFormat>};

// Fields of every short audio descriptor; byte is within the SAD.
const ECFieldRow kSadRows[] = {
    {ECT_KIND_INTEGER, "Maximum number of channels", 0, 0, "", "1-8", &CeaDecode<&CEA861::DecodeChannels>,
     &CeaEncode<&CEA861::EncodeChannels>},
    {ECT_KIND_BIT, "192 kHz samplerate", 1, 6, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "176.4 kHz samplerate", 1, 5, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "96 kHz samplerate", 1, 4, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "88.2 kHz samplerate", 1, 3, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "48 kHz samplerate", 1, 2, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "44.1 kHz samplerate", 1, 1, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "32 kHz samplerate", 1, 0, " supported", "", kBit, kBitRepack},
};

// Reserved-bit masks of SAD bytes 0, 1 and 2 by format group, packed in param.
constexpr int32_t ReservedMasks(unsigned b2)
{
    return static_cast<int32_t>(0x80u | (0x80u << 8) | (b2 << 16));
}

const ECFieldRow kPcmRows[] = {
    {ECT_KIND_BIT, "24 bits per sample", 2, 2, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "20 bits per sample", 2, 1, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "16 bits per sample", 2, 0, " supported", "", kBit, kBitRepack},
    {ECT_KIND_COMPUTED, "Reserved bits", 0, ReservedMasks(0xF8), "", "", &CeaDecode<&CEA861::DecodeSadReserved>,
     &CeaEncode<&CEA861::EncodeSadReserved>},
};
const ECFieldRow kBitrateRows[] = {
    {ECT_KIND_INTEGER, "Max. Bitrate", 0, 0, "", "0-2040 kHz", &CeaDecode<&CEA861::DecodeBitrate>,
     &CeaEncode<&CEA861::EncodeBitrate>},
    {ECT_KIND_COMPUTED, "Reserved bits", 0, ReservedMasks(0), "", "", &CeaDecode<&CEA861::DecodeSadReserved>,
     &CeaEncode<&CEA861::EncodeSadReserved>},
};
const ECFieldRow kFormatValueRows[] = {
    {ECT_KIND_INTEGER, "Audio format dependent value", 0, 0, "", "0-255", &CeaDecode<&CEA861::DecodeFormatValue>,
     &CeaEncode<&CEA861::EncodeFormatValue>},
    {ECT_KIND_COMPUTED, "Reserved bits", 0, ReservedMasks(0), "", "", &CeaDecode<&CEA861::DecodeSadReserved>,
     &CeaEncode<&CEA861::EncodeSadReserved>},
};
const ECFieldRow kWmaRows[] = {
    {ECT_KIND_INTEGER, "WMPA Pro profile", 0, 0, "", "0-7", &CeaDecode<&CEA861::DecodeWmaProfile>,
     &CeaEncode<&CEA861::EncodeWmaProfile>},
    {ECT_KIND_COMPUTED, "Reserved bits", 0, ReservedMasks(0xF8), "", "", &CeaDecode<&CEA861::DecodeSadReserved>,
     &CeaEncode<&CEA861::EncodeSadReserved>},
};
const ECFieldRow kExtendedRows[] = {
    {ECT_KIND_SELECTION | ECT_RETHINK_ON_SET, "Extended audio format", 0, 0, CeaExtendedAudioList(), "",
     &CeaDecode<&CEA861::DecodeExtendedAudio>, &CeaEncode<&CEA861::EncodeExtendedAudio>},
    {ECT_KIND_COMPUTED, "Reserved bits", 0, 0, "", "", &CeaDecode<&CEA861::DecodeExtSadReserved>,
     &CeaEncode<&CEA861::EncodeExtSadReserved>},
};

// Byte 2 bits 2-0 of an extended format, by its extension code.
const ECFieldRow kAacFrameRows[] = {
    {ECT_KIND_BIT, "1024_TL frame length", 2, 2, " supported", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "960_TL frame length", 2, 1, " supported", "", kBit, kBitRepack},
};
const ECFieldRow kSystemHRow{ECT_KIND_BIT, "22.2ch System H", 2, 0, " supported", "", kBit, kBitRepack};
const ECFieldRow kSurroundRow{ECT_KIND_BIT, "Explicitly signaled MPEG Surround data", 2, 0, " supported", "", kBit,
                              kBitRepack};
const ECFieldRow kMpegHRow{ECT_KIND_BIT, "Low Complexity Profile", 2, 0, " supported", "", kBit, kBitRepack};
const ECFieldRow kAc4Row{ECT_KIND_INTEGER,
                         "Audio format dependent value",
                         0,
                         0,
                         "",
                         "0-7",
                         &CeaDecode<&CEA861::DecodeWmaProfile>,
                         &CeaEncode<&CEA861::EncodeWmaProfile>};

// What byte 2 bits 2-0 hold for an extension code; the bits no field
// claims are reserved.
struct ExtAudioFields {
    int Code;
    const ECFieldRow* Rows[3];  // unused slots are null
    uint8_t Reserved;
};
const ExtAudioFields kExtAudioFields[] = {
    {4, {&kAacFrameRows[0], &kAacFrameRows[1]}, 0x01},
    {5, {&kAacFrameRows[0], &kAacFrameRows[1]}, 0x01},
    {6, {&kAacFrameRows[0], &kAacFrameRows[1], &kSystemHRow}, 0x00},
    {8, {&kAacFrameRows[0], &kAacFrameRows[1], &kSurroundRow}, 0x00},
    {10, {&kAacFrameRows[0], &kAacFrameRows[1], &kSurroundRow}, 0x00},
    {11, {&kMpegHRow}, 0x06},
    {12, {&kAc4Row}, 0x00},
    {13, {&kPcmRows[0], &kPcmRows[1], &kPcmRows[2]}, 0x00},
};

const ExtAudioFields* FindExtAudioFields(int code)
{
    for (const ExtAudioFields& f : kExtAudioFields)
        if (f.Code == code)
            return &f;
    return nullptr;
}

// Reserved-bit masks of an extended format's three bytes, packed as for
// ReservedMasks. L-PCM 3D keeps the high bits of its channel count in bit 7
// of bytes 0 and 1.
unsigned ExtAudioReservedMasks(const uint8_t* sad)
{
    const int code = sad[2] >> 3;
    const ExtAudioFields* f = FindExtAudioFields(code);
    const unsigned b2 = f ? f->Reserved : 0x07;
    if (code == 13)
        return b2 << 16;
    return static_cast<unsigned>(ReservedMasks(b2));
}

const ECFieldRow kSvdCountRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                              "Short video descriptor count",
                              0,
                              0,
                              "",
                              "1-31",
                              &CeaDecode<&CEA861::DecodeLength>,
                              &CeaEncode<&CEA861::EncodeSvdCount>};
const ECFieldRow kSvdGroupRow{ECT_KIND_GROUP | ECT_READ_ONLY, "", 0, 0, "", "", nullptr, nullptr};
const ECFieldRow kSvdRows[] = {
    {ECT_KIND_BIT, "Native mode", 0, 7, "", "", &CeaDecode<&CEA861::DecodeSvdNative>,
     &CeaEncode<&CEA861::EncodeSvdNative>},
    {ECT_KIND_SELECTION, "Video mode", 0, 0, CeaVicNameList(), "", &CeaDecode<&CEA861::DecodeVideoMode>,
     &CeaEncode<&CEA861::EncodeVideoMode>},
};

const ECFieldRow kSpeakerRows[] = {
    {ECT_KIND_BIT, "FLW/FRW", 1, 7, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "RLC/RRC", 1, 6, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "FLC/FRC", 1, 5, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "RC", 1, 4, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "RL/RR", 1, 3, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "FC", 1, 2, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "LFE", 1, 1, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "FL/FR", 1, 0, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "FCH", 2, 2, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "TC", 2, 1, " present", "", kBit, kBitRepack},
    {ECT_KIND_BIT, "FLH/FRH", 2, 0, " present", "", kBit, kBitRepack},
    {ECT_KIND_COMPUTED, "Reserved bits", 1, 0, "", "", &CeaDecode<&CEA861::DecodeSpeakerReserved>,
     &CeaEncode<&CEA861::EncodeSpeakerReserved>},
};

const ECFieldRow kVendorKindRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                                "Vendor specific data block",
                                0,
                                0,
                                "HDMI VSDB\r\nOther",
                                "",
                                &CeaDecode<&CEA861::DecodeVendorKind>,
                                &CeaEncode<&CEA861::EncodeVendorKind>};

const ECFieldRow kDtcLengthRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                               "[Not supported] VESA DTC",
                               0,
                               0,
                               "",
                               "1-31",
                               &CeaDecode<&CEA861::DecodeLength>,
                               &CeaEncode<&CEA861::EncodeDtcLength>};

int Length(const uint8_t* image)
{
    return image[0] & 0x1F;
}

void SetLength(uint8_t* image, int length)
{
    image[0] = static_cast<uint8_t>((image[0] & 0xE0) | length);
}

}  // namespace

void CEA861::BuildDataBlockPayload(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    switch (image[0] >> 5) {
        case 1:
            BuildShortAudioDescriptors(
                *Add(&entry, kSadCountRow, image, ECRethink::Bind<&CEA861::BuildShortAudioDescriptors>(this)));
            break;
        case 2:
            BuildShortVideoDescriptors(
                *Add(&entry, kSvdCountRow, image, ECRethink::Bind<&CEA861::BuildShortVideoDescriptors>(this)));
            break;
        case 3:
            BuildVendorPayload(*Add(&entry, kVendorKindRow, image, ECRethink::Bind<&CEA861::BuildVendorPayload>(this)));
            break;
        case 4:
            for (const ECFieldRow& row : kSpeakerRows)
                Add(&entry, row, image);
            break;
        case 5:
            BuildVesaDtcBytes(*Add(&entry, kDtcLengthRow, image, ECRethink::Bind<&CEA861::BuildVesaDtcBytes>(this)));
            break;
        case 7:
            BuildExtendedDataBlock(entry);
            break;
        default:
            break;
    }
}

void CEA861::BuildShortAudioDescriptors(ECEntry& entry)
{
    Encode();
    DeleteChilds(&entry);
    uint8_t* image = entry.GetData();
    for (int i = 0; i < Length(image) / 3; ++i)
        BuildSadFields(
            *Add(&entry, kAudioFormatRow, image + 1 + 3 * i, ECRethink::Bind<&CEA861::BuildSadFields>(this)));
}

void CEA861::BuildSadFields(ECEntry& entry)
{
    Encode();
    DeleteChilds(&entry);
    uint8_t* sad = entry.GetData();
    for (const ECFieldRow& row : kSadRows)
        Add(&entry, row, sad);
    const unsigned code = (sad[0] >> 3) & 0x0F;
    auto addAll = [&](const ECFieldRow* rows, size_t n) {
        for (size_t i = 0; i < n; ++i)
            Add(&entry, rows[i], sad);
    };
    if (code == 1)
        addAll(kPcmRows, std::size(kPcmRows));
    else if (code >= 2 && code <= 8)
        addAll(kBitrateRows, std::size(kBitrateRows));
    else if (code >= 9 && code <= 13)
        addAll(kFormatValueRows, std::size(kFormatValueRows));
    else if (code == 14)
        addAll(kWmaRows, std::size(kWmaRows));
    else if (code == 15) {
        BuildExtendedAudioFields(
            *Add(&entry, kExtendedRows[0], sad, ECRethink::Bind<&CEA861::BuildExtendedAudioFields>(this)));
        Add(&entry, kExtendedRows[1], sad);
    }
}

void CEA861::BuildShortVideoDescriptors(ECEntry& entry)
{
    Encode();
    DeleteChilds(&entry);
    uint8_t* image = entry.GetData();
    for (int i = 0; i < Length(image); ++i) {
        ECEntry* group = AddNamed(&entry, kSvdGroupRow, ECFormat("Short video desc %d", i), image, 0);
        for (const ECFieldRow& row : kSvdRows)
            Add(group, row, image + 1 + i);
    }
}

void CEA861::BuildVesaDtcBytes(ECEntry& entry)
{
    DeleteChilds(&entry);
    Encode();
    uint8_t* image = entry.GetData();
    for (int i = 0; i <= Length(image) - 3; ++i)
        AddNamed(&entry, kCeaDataByteRow, ECFormat("Data Byte %d", i), image + 2 + i, kCeaDataByteRow.Param);
}

ECVariant CEA861::DecodeLength(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfInt(Length(data));
}

ECVariant CEA861::DecodeSadCount(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfInt(Length(data) / 3);
}

// A count of 0 would leave a header with L = 0, which ends the block's scan.
void CEA861::EncodeSadCount(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 1 || value.Int > 10) {
        Refuse("1-10");
        return;
    }
    SetLength(data, 3 * value.Int);
}

ECVariant CEA861::DecodeAudioFormat(int32_t, uint8_t* sad, EntryInfo&)
{
    ECVariant v;
    v.SetIntNoText(static_cast<int32_t>((sad[0] >> 3) & 0x0F) - 1);
    return v;
}

void CEA861::EncodeAudioFormat(int32_t, uint8_t* sad, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 14) {
        Refuse("0-14");
        return;
    }
    sad[0] = static_cast<uint8_t>((sad[0] & 0x87) | ((value.Int + 1) << 3));
}

ECVariant CEA861::DecodeChannels(int32_t, uint8_t* sad, EntryInfo&)
{
    return ECVariant::OfInt((sad[0] & 0x07) + 1);
}

void CEA861::EncodeChannels(int32_t, uint8_t* sad, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 1 || value.Int > 8) {
        Refuse("1-8");
        return;
    }
    sad[0] = static_cast<uint8_t>((sad[0] & 0xF8) | (value.Int - 1));
    Encode();
}

void CEA861::BuildExtendedAudioFields(ECEntry& entry)
{
    Encode();
    DeleteChilds(&entry);
    uint8_t* sad = entry.GetData();
    if (const ExtAudioFields* f = FindExtAudioFields(sad[2] >> 3))
        for (const ECFieldRow* row : f->Rows)
            if (row)
                Add(&entry, *row, sad);
}

ECVariant CEA861::DecodeExtSadReserved(int32_t, uint8_t* sad, EntryInfo& info)
{
    return DecodeSadReserved(static_cast<int32_t>(ExtAudioReservedMasks(sad)), sad, info);
}

void CEA861::EncodeExtSadReserved(int32_t, uint8_t* sad, EntryInfo& info, const ECVariant& value)
{
    EncodeSadReserved(static_cast<int32_t>(ExtAudioReservedMasks(sad)), sad, info, value);
}

ECVariant CEA861::DecodeSadReserved(int32_t param, uint8_t* sad, EntryInfo&)
{
    const unsigned masks = static_cast<unsigned>(param);
    bool clear = true;
    for (int i = 0; i < 3; ++i)
        clear = clear && (sad[i] & ((masks >> (8 * i)) & 0xFF)) == 0;
    return ECVariant::OfText(clear ? "Good" : "Bad");
}

void CEA861::EncodeSadReserved(int32_t param, uint8_t* sad, EntryInfo&, const ECVariant&)
{
    const unsigned masks = static_cast<unsigned>(param);
    for (int i = 0; i < 3; ++i)
        sad[i] = static_cast<uint8_t>(sad[i] & ~((masks >> (8 * i)) & 0xFF));
    Encode();
}

ECVariant CEA861::DecodeBitrate(int32_t, uint8_t* sad, EntryInfo&)
{
    return ECVariant::OfInt(sad[2] * 8);
}

void CEA861::EncodeBitrate(int32_t, uint8_t* sad, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 2040) {
        Refuse("0-2040 kHz");
        return;
    }
    sad[2] = static_cast<uint8_t>(value.Int / 8);
    Encode();
}

ECVariant CEA861::DecodeFormatValue(int32_t, uint8_t* sad, EntryInfo&)
{
    return ECVariant::OfInt(sad[2]);
}

void CEA861::EncodeFormatValue(int32_t, uint8_t* sad, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 255) {
        Refuse("0-255");
        return;
    }
    sad[2] = static_cast<uint8_t>(value.Int);
    Encode();
}

ECVariant CEA861::DecodeWmaProfile(int32_t, uint8_t* sad, EntryInfo&)
{
    return ECVariant::OfInt(sad[2] & 0x07);
}

void CEA861::EncodeWmaProfile(int32_t, uint8_t* sad, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 7) {
        Refuse("0-7");
        return;
    }
    sad[2] = static_cast<uint8_t>((sad[2] & 0xF8) | value.Int);
    Encode();
}

ECVariant CEA861::DecodeExtendedAudio(int32_t, uint8_t* sad, EntryInfo&)
{
    return ECVariant::OfText(CeaExtendedAudioName(sad[2] >> 3));
}

void CEA861::EncodeExtendedAudio(int32_t, uint8_t* sad, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int >= kCeaExtAudioCount) {
        Refuse(ECFormat("0-%d", kCeaExtAudioCount - 1));
        return;
    }
    sad[2] = static_cast<uint8_t>((sad[2] & 0x07) | (kCeaExtAudio[value.Int].Code << 3));
    Encode();
}

void CEA861::EncodeSvdCount(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 1 || value.Int > 31) {
        Refuse("1-31");
        return;
    }
    SetLength(data, value.Int);
}

ECVariant CEA861::DecodeSvdNative(int32_t, uint8_t* svd, EntryInfo&)
{
    ECVariant v;
    v.SetBool(CeaDecodeSvd(svd[0]).Native ? 1 : 0);
    return v;
}

void CEA861::EncodeSvdNative(int32_t, uint8_t* svd, EntryInfo&, const ECVariant& value)
{
    const CeaSvd now = CeaDecodeSvd(svd[0]);
    if (value.Int == 1 && !now.Native) {
        if (now.Vic < 1 || now.Vic > 64) {
            Refuse("VIC 1-64");
            return;
        }
        svd[0] = static_cast<uint8_t>(now.Vic | 0x80);
    } else if (value.Int != 1 && now.Native) {
        svd[0] = static_cast<uint8_t>(now.Vic);
    }
    Encode();
}

ECVariant CEA861::DecodeVideoMode(int32_t, uint8_t* svd, EntryInfo&)
{
    ECVariant v;
    const int vic = CeaDecodeSvd(svd[0]).Vic;
    v.SetIntNoText(vic ? CeaVicItem(vic) : -1);
    return v;
}

void CEA861::EncodeVideoMode(int32_t, uint8_t* svd, EntryInfo&, const ECVariant& value)
{
    const int vic = CeaItemVic(value.Int);
    if (vic < 0) {
        Refuse(ECFormat("0-%d", kCeaVicCount - 1));
        return;
    }
    const bool native = CeaDecodeSvd(svd[0]).Native;
    if (vic <= 64) {
        svd[0] = static_cast<uint8_t>(vic | (native ? 0x80 : 0));
    } else {
        if (native)
            Message("Native mode dropped - only VICs 1-64 can be marked native", EC_LEVEL_WARNING);
        svd[0] = static_cast<uint8_t>(vic);
    }
    Encode();
}

ECVariant CEA861::DecodeSpeakerReserved(int32_t, uint8_t* data, EntryInfo&)
{
    // data is payload byte 1.
    return ECVariant::OfText((data[1] & 0xF8) == 0 && data[2] == 0 ? "Good" : "Bad");
}

void CEA861::EncodeSpeakerReserved(int32_t, uint8_t* data, EntryInfo&, const ECVariant&)
{
    data[1] = static_cast<uint8_t>(data[1] & 0x07);
    data[2] = 0;
    Encode();
}

ECVariant CEA861::DecodeVendorKind(int32_t, uint8_t* image, EntryInfo&)
{
    const bool hdmi = image[1] == 0x03 && image[2] == 0x0C && image[3] == 0x00;
    return ECVariant::OfText(hdmi ? "HDMI VSDB" : "Other");
}

void CEA861::EncodeVendorKind(int32_t, uint8_t* image, EntryInfo&, const ECVariant& value)
{
    if (value.Int == 0) {
        image[1] = 0x03;
        image[2] = 0x0C;
        image[3] = 0x00;
        SetLength(image, 5);
    } else {
        image[1] = image[2] = image[3] = 0;
        SetLength(image, 3);
    }
    Encode();
}

void CEA861::EncodeDtcLength(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 1 || value.Int > 31) {
        Refuse("1-31");
        return;
    }
    SetLength(data, value.Int);
}
