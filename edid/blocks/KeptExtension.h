#pragma once
#include "edid/core/ECBlockCodec.h"
#include "edid/core/ECEntry.h"
#include "edid/core/ECHelper.h"

#include <cstdint>
#include <string>

// The codec of an extension block that no other codec reads (DisplayID,
// Display Information, Localized String, ...). The block is kept as it was
// read: its tag, checksum and bytes are shown read-only and nothing ever
// rewrites them, so a file loaded and saved gives the block back unchanged.
// Its recogniser comes last and takes only blocks whose checksum is good.
class KeptExtension final : public ECBlockHelper {
public:
    KeptExtension(ECEntry* root, int index, int length, uint8_t* bytes, ECTreeView* tree);
    ~KeptExtension();

    ECVariant DecodeHeader(int32_t, uint8_t*, EntryInfo&);
    ECVariant DecodeTag(int32_t, uint8_t*, EntryInfo&);
    ECVariant DecodeRow(int32_t, uint8_t*, EntryInfo&);

private:
};

// The standard name of an extension block tag ("Unknown extension" when the
// tag has none).
const char* KeptExtensionTagName(uint8_t tag);

// The recogniser: a 128-byte block whose bytes sum to 0 modulo 256.
const ECBlockCodec* IsKeptExtensionBlock(const uint8_t* bytes, int length);
void ReleaseKeptExtension(ECHelper* codec);
