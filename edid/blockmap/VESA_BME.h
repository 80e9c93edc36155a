#pragma once
#include "edid/core/ECBlockCodec.h"
#include "edid/core/ECEntry.h"
#include "edid/core/ECHelper.h"

#include <cstdint>
#include <string>

// The codec of a block map extension (tag F0h): byte k names the tag of
// block m + k, where m (1 or 128) is the map's own index. The map follows
// the collection by itself whenever the block count changes.
class VESA_BME final : public ECBlockHelper {
public:
    VESA_BME(ECEntry* parent, int index, int length, uint8_t* bytes, ECTreeView* tree);
    ~VESA_BME();

    // The rethink of "Block map": rewrites bytes 1 to 126 from the collection.
    void Encode(ECEntry& mapEntry);

    ECVariant DecodeHeader(int32_t, uint8_t*, EntryInfo&);
    ECVariant DecodeTag(int32_t, uint8_t*, EntryInfo&);

private:
    bool Maps() const { return blockIndex_ == 1 || blockIndex_ == 128; }

    int blockIndex_ = 0;
};

// The recogniser: a 128-byte block whose byte 0 is F0h.
const ECBlockCodec* IsVesaBmeBlock(const uint8_t* bytes, int length);
void ReleaseVesaBme(ECHelper* codec);
