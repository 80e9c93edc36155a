#include "edid/blockmap/VESA_BME.h"

#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

ECHelper* Create(ECEntry* root, int index, int length, uint8_t* bytes, ECTreeView* tree)
{
    return new VESA_BME(root, index, length, bytes, tree);
}

constexpr ECBlockCodec kCodec{&Create, &ReleaseVesaBme};

struct TagName {
    uint8_t Tag;
    const char* Name;
};

constexpr TagName kTagNames[] = {
    {0x00, "Un-used"},
    {0x02, "CEA-EXT: CEA 861 Series Extension"},
    {0x10, "VTB-EXT: Video Timing Block Extension"},
    {0x40, "DI-EXT: Display Information Extension"},
    {0x50, "LS-EXT: Localized String Extension"},
    {0x60, "DPVL-EXT: Digital Packet Video Link Extension"},
    {0xF0, "Extension Block Map"},
    {0xFF, "Extension defined by the display manufacturer"},
};

}  // namespace

const ECBlockCodec* IsVesaBmeBlock(const uint8_t* bytes, int length)
{
    return (bytes && length == 128 && bytes[0] == 0xF0) ? &kCodec : nullptr;
}

void ReleaseVesaBme(ECHelper* codec)
{
    delete static_cast<VESA_BME*>(codec);
}

VESA_BME::VESA_BME(ECEntry* parent, int index, int, uint8_t* bytes, ECTreeView* tree) : blockIndex_(index)
{
    const std::string indexText = ECFormat("%i", index);
    blockEntry_ = ECEntry::NewChild(
        tree, parent,
        CreateEntryInfo(ECT_KIND_GROUP | ECT_KEY_NAME | ECT_READ_ONLY, "Block " + indexText + " [VESA BME]",
                        ECDecoder::Bind<&VESA_BME::DecodeHeader>(this), ECEncoder(), "", indexText),
        0, bytes);
    if (!Maps())
        Message("VESA Block Map Extension block index should be either 1 or 128", EC_LEVEL_WARNING);
    ECEntry* checksum = ECEntry::NewChild(
        tree, blockEntry_,
        CreateEntryInfo(ECT_KIND_COMPUTED | ECT_REENCODE_ON_DEPEND, "Checksum", ECDecoder::Of<&DecodeChecksum>(this),
                        ECEncoder::Of<&EncodeChecksum>(this), "", ""),
        0, bytes);
    // Appended, not "*" + path: g++ 12 warns falsely on that temporary.
    std::string pattern("*");
    pattern += blockEntry_->GetPath();
    pattern += "/Block map*";
    checksum->AddDependency(pattern);
    ECEntry* map =
        new ECEntry(tree, blockEntry_,
                    CreateEntryInfo(ECT_KIND_LABEL | ECT_RETHINK_ON_DEPEND | ECT_READ_ONLY | ECT_SHOW_DETAILS,
                                    "Block map", ECDecoder::Of<&DecodeZero>(this), ECEncoder(), "", ""),
                    0, bytes, ECRethink::Bind<&VESA_BME::Encode>(this));
    if (!Maps())
        return;
    for (int k = 1; k <= 126; ++k)
        ECEntry::NewChild(tree, map,
                          CreateEntryInfo(ECT_KIND_COMPUTED | ECT_READ_ONLY, ECFormat("Extension Block %i", index + k),
                                          ECDecoder::Bind<&VESA_BME::DecodeTag>(this), ECEncoder(), "", ""),
                          k, bytes);
    map->AddDependency(":/Blocks*");
    Encode(*map);
}

VESA_BME::~VESA_BME()
{
    delete blockEntry_;
}

void VESA_BME::Encode(ECEntry& mapEntry)
{
    if (!Maps())
        return;
    uint8_t* bytes = blockEntry_->GetData();
    std::memset(bytes + 1, 0, 126);
    ECEntry* root = mapEntry.FindByPath(":");
    if (!root)
        return;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        ECEntry* child = root->GetChild(i);
        if (!child->GetData())
            continue;
        const std::string path = child->GetPath();
        const size_t slash = path.find('/');
        if (slash == std::string::npos)
            continue;
        const int n = std::atoi(path.c_str() + slash + 1);
        if (n >= blockIndex_ + 1 && n <= blockIndex_ + 126)
            bytes[n - blockIndex_] = child->GetData()[0];
    }
}

ECVariant VESA_BME::DecodeHeader(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfText("VESA Block Map Extension Decoder=V1.0.0\nValid Header=True\n");
}

ECVariant VESA_BME::DecodeTag(int32_t param, uint8_t* bytes, EntryInfo&)
{
    const uint8_t tag = bytes[param];
    for (const TagName& t : kTagNames)
        if (t.Tag == tag)
            return ECVariant::OfText(t.Name);
    return ECVariant::OfText("Unkonw");
}
