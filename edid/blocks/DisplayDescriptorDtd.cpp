// Fields of a detailed timing descriptor (bytes 0-1 not both zero).
#include "edid/blocks/DisplayDescriptor.h"
#include "edid/core/ECFieldRow.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

namespace {

using DD = DisplayDescriptor;
template <auto M>
constexpr ECDecoder::Code Dec = ECDecoder::MethodCode<M, DD>();
template <auto M>
constexpr ECEncoder::Code Enc = ECEncoder::MethodCode<M, DD>();

// A number split over two places: its low bits in one byte, its high bits in
// another.
struct SplitField {
    const char* Name;
    const char* Hint;
    uint8_t LowByte, LowShift, LowWidth;
    uint8_t HighByte, HighShift, HighWidth;
};
constexpr SplitField kSplitFields[] = {
    {"Horizontal addressable video", "0 - 4095 pixels", 2, 0, 8, 4, 4, 4},
    {"Horizontal Blanking", "0 - 4095 pixels", 3, 0, 8, 4, 0, 4},
    {"Vertical addressable video", "0-4095 lines", 5, 0, 8, 7, 4, 4},
    {"Vertical blanking", "0-4095 lines", 6, 0, 8, 7, 0, 4},
    {"Horizontal Front Porch", "0-1023 pixels", 8, 0, 8, 11, 6, 2},
    {"Horizontal pulse width", "0-1023 pixels", 9, 0, 8, 11, 4, 2},
    {"Vertical Front Porch", "0-63 lines", 10, 4, 4, 11, 2, 2},
    {"Vertical pulse width", "0-63 lines", 10, 0, 4, 11, 0, 2},
    {"Horizontal Video Size", "0-4095 mm", 12, 0, 8, 14, 4, 4},
    {"Vertical Video Size", "0-4095 mm", 13, 0, 8, 14, 0, 4},
    {"Left or Right border", "0-255 pixels", 15, 0, 8, 0, 0, 0},
    {"Top or Bottom border", "0-255 pixels", 16, 0, 8, 0, 0, 0},
};

// A selection over one bit of byte 17.
struct SyncBit {
    const char* Name;
    const char* List;
    const char* Hint;
    uint8_t Bit;
    const char* Clear;
    const char* Set;
};
enum SyncBitIndex { kSyncDefinition, kDigitalType, kHPolarity, kAnalogType, kSerrations, kSyncSignal, kVPolarity };
constexpr SyncBit kSyncBits[] = {
    {"Sync Signal Definition", "Analog\r\nDigital", "Analog or Digital", 4, "Analog", "Digital"},
    {"Digital Sync type", "Digital composite\r\nDigital Separate", "", 3, "Digital composite", "Digital Separate"},
    {"H-Sync polarity", "Negative\r\nPositive", "", 1, "Negative", "Positive"},
    {"Analog Sync Type", "Analog composite sync\r\nBipolar analog composity sync", "", 3, "Analog composite sync",
     "Bipolar analog composity sync"},
    {"Serrations", "Without serrations\r\nWith serrations", "", 2, "Without serrations", "With serrations"},
    {"Sync signal", "Sync on Green signal only\r\nSync on all three RGB video signals", "", 1,
     "Sync on Green signal only", "Sync on all three RGB video signals"},
    {"V-Sync polarity", "Negative\r\nPositive", "", 2, "Negative", "Positive"},
};

struct Stereo {
    uint8_t Code;
    const char* Text;
};
// In item order; 01h also reads as "No Stereo".
constexpr Stereo kStereo[] = {{0x00, "No Stereo"},
                              {0x20, "Field sequential stereo, Right on sync=1"},
                              {0x40, "Field sequential stereo, Left on sync=1"},
                              {0x21, "2-way interleaved stereo, right on even lines"},
                              {0x41, "2-way interleaved stereo, left on even lines"},
                              {0x60, "4-way interleaved stereo"},
                              {0x61, "Side-by-side interleaved stereo"}};

constexpr unsigned Mask(unsigned width)
{
    return (1u << width) - 1u;
}

template <int I>
ECFieldRow SplitRow()
{
    return ECFieldRow{ECT_KIND_INTEGER,         kSplitFields[I].Name,    0, 0, "", kSplitFields[I].Hint,
                      Dec<&DD::DecodeSplit<I>>, Enc<&DD::EncodeSplit<I>>};
}

template <int I>
ECFieldRow SyncRow(uint32_t flags = 0)
{
    return ECFieldRow{ECT_KIND_SELECTION | flags, kSyncBits[I].Name,         0, 0, kSyncBits[I].List, kSyncBits[I].Hint,
                      Dec<&DD::DecodeSyncBit<I>>, Enc<&DD::EncodeSyncBit<I>>};
}

}  // namespace

template <int I>
ECVariant DisplayDescriptor::DecodeSplit(int32_t, uint8_t* d, EntryInfo&)
{
    const SplitField& f = kSplitFields[I];
    const unsigned low = (d[f.LowByte] >> f.LowShift) & Mask(f.LowWidth);
    const unsigned high = f.HighWidth ? (d[f.HighByte] >> f.HighShift) & Mask(f.HighWidth) : 0;
    return ECVariant::OfInt(static_cast<int32_t>(low | (high << f.LowWidth)));
}

template <int I>
void DisplayDescriptor::EncodeSplit(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const SplitField& f = kSplitFields[I];
    const int max = static_cast<int>(Mask(f.LowWidth + f.HighWidth));
    if (value.Int < 0 || value.Int > max) {
        Message(ECFormat("Out of range - Possible range 0 - %d", max), EC_LEVEL_ERROR);
        return;
    }
    const unsigned v = static_cast<unsigned>(value.Int);
    const unsigned lowMask = Mask(f.LowWidth) << f.LowShift;
    d[f.LowByte] = static_cast<uint8_t>((d[f.LowByte] & ~lowMask) | ((v & Mask(f.LowWidth)) << f.LowShift));
    if (f.HighWidth) {
        const unsigned highMask = Mask(f.HighWidth) << f.HighShift;
        d[f.HighByte] = static_cast<uint8_t>((d[f.HighByte] & ~highMask) |
                                             (((v >> f.LowWidth) & Mask(f.HighWidth)) << f.HighShift));
    }
}

template <int I>
ECVariant DisplayDescriptor::DecodeSyncBit(int32_t, uint8_t* d, EntryInfo&)
{
    const SyncBit& f = kSyncBits[I];
    return ECVariant::OfText(((d[17] >> f.Bit) & 1) ? f.Set : f.Clear);
}

template <int I>
void DisplayDescriptor::EncodeSyncBit(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const unsigned bit = kSyncBits[I].Bit;
    d[17] = static_cast<uint8_t>((d[17] & ~(1u << bit)) | ((static_cast<unsigned>(value.Int) & 1u) << bit));
}

void DisplayDescriptor::BuildDetailedTiming(ECEntry& type)
{
    AddFieldRow(treeView_, &type, this, bytes_,
                ECFieldRow{ECT_KIND_INTEGER, "Pixel Clock", 0, 0, "", "10 - 655350 kHz", Dec<&DD::DecodePixelClock>,
                           Enc<&DD::EncodePixelClock>});
    const ECFieldRow splits[] = {SplitRow<0>(), SplitRow<1>(), SplitRow<2>(),  SplitRow<3>(),
                                 SplitRow<4>(), SplitRow<5>(), SplitRow<6>(),  SplitRow<7>(),
                                 SplitRow<8>(), SplitRow<9>(), SplitRow<10>(), SplitRow<11>()};
    for (const ECFieldRow& row : splits)
        AddFieldRow(treeView_, &type, this, bytes_, row);
    AddFieldRow(treeView_, &type, this, bytes_,
                ECFieldRow{ECT_KIND_BIT, "Interlaced", 17, 7, "", "", ECDecoder::FunctionCode<&DecodeBit>(),
                           ECEncoder::FunctionCode<&EncodeBit>()});
    std::string stereoList;
    for (const Stereo& s : kStereo)
        stereoList += std::string(stereoList.empty() ? "" : "\r\n") + s.Text;
    AddFieldRow(treeView_, &type, this, bytes_,
                ECFieldRow{ECT_KIND_SELECTION, "Stereo viewing support", 0, 0, stereoList.c_str(), "",
                           Dec<&DD::DecodeStereo>, Enc<&DD::EncodeStereo>});
    AddFieldRowWithRethink(treeView_, &type, this, bytes_, SyncRow<kSyncDefinition>(ECT_RETHINK_ON_SET),
                           ECRethink::Bind<&DD::BuildSyncFields>(this));
}

void DisplayDescriptor::BuildSyncFields(ECEntry& entry)
{
    DeleteChilds(&entry);
    if (bytes_[17] & 0x10) {
        AddFieldRowWithRethink(treeView_, &entry, this, bytes_, SyncRow<kDigitalType>(ECT_RETHINK_ON_SET),
                               ECRethink::Bind<&DD::BuildDigitalSyncFields>(this));
        AddFieldRow(treeView_, &entry, this, bytes_, SyncRow<kHPolarity>());
        return;
    }
    AddFieldRow(treeView_, &entry, this, bytes_, SyncRow<kAnalogType>());
    AddFieldRow(treeView_, &entry, this, bytes_, SyncRow<kSerrations>());
    AddFieldRow(treeView_, &entry, this, bytes_, SyncRow<kSyncSignal>());
}

void DisplayDescriptor::BuildDigitalSyncFields(ECEntry& entry)
{
    DeleteChilds(&entry);
    if (bytes_[17] & 0x08)
        AddFieldRow(treeView_, &entry, this, bytes_, SyncRow<kVPolarity>());
    else
        AddFieldRow(treeView_, &entry, this, bytes_, SyncRow<kSerrations>());
}

ECVariant DisplayDescriptor::DecodePixelClock(int32_t, uint8_t* d, EntryInfo&)
{
    return ECVariant::OfInt((d[0] + d[1] * 256) * 10);
}

void DisplayDescriptor::EncodePixelClock(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const int v = value.Int;
    if (v < 10 || v > 655350) {
        Message("Out of range - Possible range 10 - 655350", EC_LEVEL_ERROR);
        return;
    }
    if (v % 10 != 0)
        Message("Precision - Pixel clock may only be set with precision of 10 kHz", EC_LEVEL_ERROR);
    const int units = v / 10;
    d[0] = static_cast<uint8_t>(units & 0xFF);
    d[1] = static_cast<uint8_t>(units >> 8);
}

ECVariant DisplayDescriptor::DecodeStereo(int32_t, uint8_t* d, EntryInfo&)
{
    const uint8_t code = d[17] & 0x61;
    if (code == 0x01)
        return ECVariant::OfText(kStereo[0].Text);
    for (const Stereo& s : kStereo)
        if (s.Code == code)
            return ECVariant::OfText(s.Text);
    return ECVariant::OfText(kStereo[0].Text);
}

void DisplayDescriptor::EncodeStereo(int32_t, uint8_t* d, EntryInfo&, const ECVariant& value)
{
    const uint8_t code = (value.Int >= 0 && value.Int <= 6) ? kStereo[value.Int].Code : 0;
    d[17] = static_cast<uint8_t>((d[17] & 0x9E) | code);
}
