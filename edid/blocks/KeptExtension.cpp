#include "edid/blocks/KeptExtension.h"

#include "edid/core/ECFieldRow.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <algorithm>
#include <cstring>

namespace {

using KE = KeptExtension;
template <auto M>
constexpr ECDecoder::Code Dec = ECDecoder::MethodCode<M, KE>();

constexpr int kRowBytes = 16;

ECHelper* Create(ECEntry* root, int index, int length, uint8_t* bytes, ECTreeView* tree)
{
    return new KeptExtension(root, index, length, bytes, tree);
}

constexpr ECBlockCodec kCodec{&Create, &ReleaseKeptExtension};

struct TagName {
    uint8_t Tag;
    const char* Name;
};

// Extension tags as the E-EDID and DisplayID standards list them.
constexpr TagName kTagNames[] = {
    {0x10, "VTB-EXT: Video Timing Block Extension"},
    {0x40, "DI-EXT: Display Information Extension"},
    {0x50, "LS-EXT: Localized String Extension"},
    {0x60, "DPVL-EXT: Digital Packet Video Link Extension"},
    {0x70, "DisplayID Extension"},
    {0xA7, "DTCDB-EXT: Display Transfer Characteristics Data Block"},
    {0xAF, "DTCDB-EXT: Display Transfer Characteristics Data Block"},
    {0xBF, "DTCDB-EXT: Display Transfer Characteristics Data Block"},
    {0xFF, "Extension defined by the display manufacturer"},
};

}  // namespace

const char* KeptExtensionTagName(uint8_t tag)
{
    for (const TagName& t : kTagNames)
        if (t.Tag == tag)
            return t.Name;
    return "Unknown extension";
}

const ECBlockCodec* IsKeptExtensionBlock(const uint8_t* bytes, int length)
{
    if (!bytes || length != 128)
        return nullptr;
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += bytes[i];
    return (sum & 0xFF) == 0 ? &kCodec : nullptr;
}

void ReleaseKeptExtension(ECHelper* codec)
{
    delete static_cast<KeptExtension*>(codec);
}

KeptExtension::KeptExtension(ECEntry* root, int index, int, uint8_t* bytes, ECTreeView* tree)
{
    const std::string name = ECFormat("Block %i [Extension %.2Xh]", index, bytes[0]);
    const std::string key = ECFormat("%i", index);
    blockEntry_ = AddFieldRow(tree, root, this, bytes,
                              ECFieldRow{ECT_KIND_GROUP | ECT_KEY_NAME | ECT_READ_ONLY, name.c_str(), 0, 0, key.c_str(),
                                         "", Dec<&KE::DecodeHeader>, nullptr});
    // Nothing here has an encoder: the bytes stay as they were read.
    AddFieldRow(
        tree, blockEntry_, this, bytes,
        ECFieldRow{ECT_KIND_COMPUTED, "Checksum", 0, 0, "", "", ECDecoder::FunctionCode<&DecodeChecksum>(), nullptr});
    AddFieldRow(tree, blockEntry_, this, bytes,
                ECFieldRow{ECT_KIND_HEX, "Extension tag", 0, 0, "%.2x", "", Dec<&KE::DecodeTag>, nullptr});
    ECEntry* data = AddFieldRow(tree, blockEntry_, this, bytes,
                                ECFieldRow{ECT_KIND_GROUP, "Block data", 0, 0, "", "", nullptr, nullptr});
    for (int offset = 0; offset < 128; offset += kRowBytes) {
        const std::string row = ECFormat("Bytes %.2Xh-%.2Xh", offset, offset + kRowBytes - 1);
        AddFieldRow(tree, data, this, bytes,
                    ECFieldRow{ECT_KIND_TEXT, row.c_str(), offset, 0, "", "", Dec<&KE::DecodeRow>, nullptr});
    }
}

KeptExtension::~KeptExtension()
{
    delete blockEntry_;
}

ECVariant KeptExtension::DecodeHeader(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfText("Kept as read=True\n");
}

ECVariant KeptExtension::DecodeTag(int32_t, uint8_t* d, EntryInfo& info)
{
    info.Suffix = std::string(" (") + KeptExtensionTagName(d[0]) + ")";
    return ECVariant::OfInt(d[0]);
}

ECVariant KeptExtension::DecodeRow(int32_t, uint8_t* d, EntryInfo&)
{
    std::string text;
    for (int i = 0; i < kRowBytes; ++i)
        text += ECFormat(i ? " %.2X" : "%.2X", d[i]);
    return ECVariant::OfText(text);
}
