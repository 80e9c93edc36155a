#pragma once
#include "edid/core/ECEntry.h"

#include <cstdint>
#include <string>

class ECTreeView;

// One row of a block codec's field table, in the columns every field table
// is written in: what ECHelper::CreateEntryInfo takes, plus where the field
// lives and its parameter. The closures' code parts are paired with the
// codec object when the entry is made.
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

// Makes the entry of a row under parent (owned by parent). Null List and
// Hint read as empty texts.
ECEntry* AddFieldRow(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row);

// The same for a row made many times (one per descriptor, per byte): the
// name and param are given; with a rethink closure the entry rebuilds its
// children, but the rethink is not run here.
ECEntry* AddFieldRowAs(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row,
                       const std::string& name, int32_t param, ECRethink rethink = ECRethink());

// The same with a rethink closure; the rethink runs once at once, so the
// entry's children follow it.
ECEntry* AddFieldRowWithRethink(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row,
                                ECRethink rethink);
