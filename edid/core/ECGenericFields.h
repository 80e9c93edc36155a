#pragma once
#include "edid/core/EntryInfo.h"

#include <cstdint>
#include <string>

// Field closures shared by the block codecs. Wrap them with
// ECDecoder::Of<&DecodeBit>(codec) / ECEncoder::Of<&EncodeBit>(codec).
// `data` is the entry's byte pointer and `param` its parameter.

// Always integer 0; for hidden trigger entries.
ECVariant DecodeZero(int32_t param, uint8_t* data, EntryInfo& info);
// Bit `param` of the byte at data.
ECVariant DecodeBit(int32_t param, uint8_t* data, EntryInfo& info);
void EncodeBit(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value);
// Item `index` of a CR LF list; empty when there is none.
std::string ECListItem(const std::string& list, int index);
// A bit range of the byte at data, `param` its mask. A selection reads the
// item of its list ("RESERVED" past the last one), other kinds the number.
ECVariant DecodeBitRange(int32_t param, uint8_t* data, EntryInfo& info);
// Writes the value into the range; false, with nothing written, when it is
// above BitRangeMax or negative.
bool EncodeBitRange(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value);
// The largest value of a bit range: a selection's last item, else every bit set.
int BitRangeMax(int32_t param, const EntryInfo& info);
// The range a refusal of the field names: "0-max", with the unit its hint
// writes right after the number ("0-63MHz") or alone ("ms").
std::string BitRangeText(int32_t param, const EntryInfo& info);
// Clears the bits of mask `param`; the value is ignored.
void EncodeClearBits(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value);
// "Good" when none of the bits of mask `param` is set, else "Bad".
ECVariant DecodeReservedBits(int32_t param, uint8_t* data, EntryInfo& info);
// data is the block start; byte 127 makes the 128 bytes sum to 0 mod 256.
void EncodeChecksum(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value);
ECVariant DecodeChecksum(int32_t param, uint8_t* data, EntryInfo& info);
