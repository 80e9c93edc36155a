#pragma once
#include "edid/core/ECEntry.h"

#include <cstdint>
#include <string>

class ECTreeView;

// One row of a block codec's field table: what ECHelper::CreateEntryInfo
// takes, plus where the field lives and its parameter. The closures' code
// parts are paired with the codec object when the entry is made.
struct ECFieldRow {
    uint32_t Flags;
    const char* Name;
    int Byte;  // offset of the entry's Data from the bytes given to AddFieldRow
    int32_t Param;
    const char* List;
    const char* Hint;
    ECDecoder::Code Decode;
    ECEncoder::Code Encode;
};

// Makes the entry of a row under parent (owned by parent).
ECEntry* AddFieldRow(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row);

// The same with a rethink closure; the rethink runs once at once, so the
// entry's children follow it.
ECEntry* AddFieldRowWithRethink(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row,
                                ECRethink rethink);

// Text of 8-bit field bytes (one character per byte, Latin-1) and back.
std::string ECBytesToText(const uint8_t* bytes, size_t count);
// The characters of a text as 8-bit codes (low 8 bits of each code point).
std::string ECTextToBytes(const std::string& text);
