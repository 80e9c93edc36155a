/*
 * Recognises a 128-byte block tagged 02h and builds its entry tree: checksum, version, the byte-3
 * flags, an 18-byte descriptor count and a data block count with one type entry per block.
 * Descriptors and data blocks are copied into images when scanned, and their fields edit those
 * images, not the block bytes. Encode then rebuilds bytes 2 and 4 to 127 from the images. The
 * checksum depends on the version subtree, and a hidden trigger depends on the descriptor fields,
 * so edits there re-encode. Setting either count calls Rethink, which rescans descriptors or
 * rebuilds the data block entries.
 */
#include "edid/cea/CEA861.h"

#include "edid/cea/CeaTables.h"
#include "edid/core/ECException.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <algorithm>
#include <cstring>

namespace {

// Factory handed out through kCodec; the constructor ignores length.
ECHelper* Create(ECEntry* root, int index, int length, uint8_t* bytes, ECTreeView* tree)
{
    return new CEA861(root, index, length, bytes, tree);
}

// IsCEA861Block returns this pair's address, so every codec made by Create is released by
// ReleaseCEA861.
constexpr ECBlockCodec kCodec{&Create, &ReleaseCEA861};

// Bytes 4 to 126 carry data blocks and descriptors; 127 is the checksum.
constexpr int kLastPayloadByte = 126;
// 109 is the last offset where a descriptor still ends at byte 126 (109 + 17 = 126).
constexpr int kLastDescriptorStart = kLastPayloadByte - 17;

// An all-zero 18-byte slot counts as empty: scanning skips it and the count does not include it.
bool AllZero(const uint8_t* p, int n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// The block stays a valid run of data blocks only while no header says L = 0,
// which the scanner takes as the end of the collection.
void KeepNonEmpty(uint8_t* image)
{
    // Example: header 40h (tag bits 2, L = 0) becomes 41h, a block with one payload byte.
    if ((image[0] & 0x1F) == 0)
        image[0] = static_cast<uint8_t>(image[0] | 0x01);
}

// Re-encoded when a dependency changes; the constructor makes it depend on everything under the
// version entry.
const ECFieldRow kChecksumRow{ECT_KIND_COMPUTED | ECT_REENCODE_ON_DEPEND,
                              "Checksum",
                              0,
                              0,
                              "",
                              "",
                              &CeaPlainDecode<&DecodeChecksum>,
                              &CeaPlainEncode<&EncodeChecksum>};
const ECFieldRow kVersionRow{ECT_KIND_INTEGER | ECT_SHOW_DETAILS, "CEA Extensions Version",          0, 0, "", "1-3",
                             &CeaDecode<&CEA861::DecodeVersion>,  &CeaEncode<&CEA861::EncodeVersion>};
// Has no value of its own; its only job is to call Encode when a descriptor field it depends on
// changes.
const ECFieldRow kTriggerRow{ECT_KIND_LABEL | ECT_EVENT_ONLY | ECT_REENCODE_ON_DEPEND,
                             "",
                             0,
                             0,
                             "",
                             "",
                             &CeaPlainDecode<&DecodeZero>,
                             &CeaEncode<&CEA861::EncodeRepackTrigger>};
// The four bit rows and the native count share byte 3: the native count keeps the low nibble and
// the bits sit above it.
const ECFieldRow kFlagRows[] = {
    {ECT_KIND_BIT, "Sink Underscans IT video", 3, 7, " by default", "", &CeaPlainDecode<&DecodeBit>,
     &CeaPlainEncode<&EncodeBit>},
    {ECT_KIND_BIT, "Basic audio", 3, 6, " supported", "", &CeaPlainDecode<&DecodeBit>, &CeaPlainEncode<&EncodeBit>},
    {ECT_KIND_BIT, "YCbCr (4:4:4)", 3, 5, " supported", "", &CeaPlainDecode<&DecodeBit>, &CeaPlainEncode<&EncodeBit>},
    {ECT_KIND_BIT, "YCbCr (4:2:2)", 3, 4, " supported", "", &CeaPlainDecode<&DecodeBit>, &CeaPlainEncode<&EncodeBit>},
    {ECT_KIND_INTEGER, "Native DTD's in entire E-EDID", 0, 0, "", "0 - 15", &CeaDecode<&CEA861::DecodeNativeCount>,
     &CeaEncode<&CEA861::EncodeNativeCount>},
};
const ECFieldRow kDescriptorCountRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                                     "18-Byte Descriptors in this block",
                                     0,
                                     0,
                                     "",
                                     "",
                                     &CeaDecode<&CEA861::DecodeDescriptorCount>,
                                     &CeaEncode<&CEA861::EncodeDescriptorCount>};
// Its param 1 (the descriptor row has 0) is what sends Rethink to the data block branch.
const ECFieldRow kDataBlockCountRow{ECT_KIND_INTEGER | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                                    "CEA Data block count",
                                    0,
                                    1,
                                    "",
                                    "",
                                    &CeaDecode<&CEA861::DecodeDataBlockCount>,
                                    &CeaEncode<&CEA861::EncodeDataBlockCount>};
// Each block's type entry uses this row under its own name, given by AddNamed, with the block's
// image as its data.
const ECFieldRow kTypeRow{ECT_KIND_SELECTION | ECT_RETHINK_ON_SET | ECT_SHOW_DETAILS,
                          "",
                          0,
                          0,
                          kCeaTypeList,
                          "",
                          &CeaDecode<&CEA861::DecodeDataBlockType>,
                          &CeaEncode<&CEA861::EncodeDataBlockType>};

// "*" + path + tail, a pattern that reaches across levels. Built by appending:
// g++ 12 warns falsely on a temporary made from "*" + a string.
std::string StarPattern(const std::string& path, const char* tail)
{
    std::string pattern("*");
    pattern += path;
    pattern += tail;
    return pattern;
}

}  // namespace

const ECBlockCodec* IsCEA861Block(const uint8_t* bytes, int length)
{
    // Only an exact 128-byte length with tag 02h is accepted; a null pointer gives nullptr.
    return (bytes && length == 128 && bytes[0] == 0x02) ? &kCodec : nullptr;
}

void ReleaseCEA861(ECHelper* codec)
{
    // Casting back to CEA861 runs its destructor, which frees the descriptor codecs and the entry
    // tree.
    delete static_cast<CEA861*>(codec);
}

int SaveCEABlock(const uint8_t* image, uint8_t* bytes, int position)
{
    // Header byte plus L payload bytes. Example: header 43h gives 4 bytes; at position 4 it fills
    // bytes 4 to 7 and returns 8.
    const int length = (image[0] & 0x1F) + 1;
    if (position + length > kLastPayloadByte + 1)
        throw CeaOverrun{"SaveCEABlock() Failed - Target space overrun"};
    std::memcpy(bytes + position, image, static_cast<size_t>(length));
    return position + length;
}

int SaveBlock(const uint8_t* image, uint8_t* bytes, int position)
{
    // Example: position 109 fills up to byte 126 and returns 127; position 110 throws.
    if (position + 18 > kLastPayloadByte + 1)
        throw CeaOverrun{"SaveBlock() Failed - Target space overrun"};
    std::memcpy(bytes + position, image, 18);
    return position + 18;
}

ECEntry* CEA861::AddNamed(ECEntry* parent, const ECFieldRow& row, const std::string& name, uint8_t* base, int32_t param,
                          ECRethink rethink)
{
    // Unlike Add, the caller supplies the entry name and param instead of taking them from the
    // row.
    return AddFieldRowAs(tree_, parent, this, base, row, name, param, rethink);
}

ECEntry* CEA861::Add(ECEntry* parent, const ECFieldRow& row, uint8_t* base, ECRethink rethink)
{
    return AddFieldRowAs(tree_, parent, this, base, row, row.Name, row.Param, rethink);
}

CEA861::CEA861(ECEntry* parent, int index, int, uint8_t* bytes, ECTreeView* tree) : tree_(tree), b_(bytes)
{
    const std::string indexText = ECFormat("%d", index);
    // Root of this block's tree; the destructor deletes it, and everything built below hangs from
    // it.
    blockEntry_ =
        new ECEntry(tree, parent,
                    CreateEntryInfo(ECT_KIND_GROUP | ECT_KEY_NAME | ECT_READ_ONLY, "Block " + indexText + " [CEA 861]",
                                    ECDecoder::Bind<&CEA861::DecodeHeader>(this), ECEncoder(), "", indexText),
                    0, bytes, ECRethink::Bind<&CEA861::NoRethink>(this));
    if (index == 0)
        Message("CEA-861 block at index 0", EC_LEVEL_WARNING);

    ECEntry* checksum = Add(blockEntry_, kChecksumRow, b_);
    // The leading "*" lets the pattern match entries at any depth below the version entry.
    checksum->AddDependency(StarPattern(blockEntry_->GetPath(), "/CEA Extensions Version*"));
    versionEntry_ = Add(blockEntry_, kVersionRow, b_);
    ECEntry* trigger = Add(versionEntry_, kTriggerRow, b_);
    trigger->AddDependency(StarPattern(versionEntry_->GetPath(), "/18-Byte*/*"));
    for (const ECFieldRow& row : kFlagRows)
        Add(versionEntry_, row, b_);

    // Descriptor codecs are built under this count entry, so Rethink can rescan them beneath the
    // same entry.
    ECEntry* descriptors = Add(versionEntry_, kDescriptorCountRow, b_, ECRethink::Bind<&CEA861::Rethink>(this));
    ScanDescriptors(descriptors);
    ECEntry* dataBlocks = Add(versionEntry_, kDataBlockCountRow, b_, ECRethink::Bind<&CEA861::Rethink>(this));
    // The images must be filled before the header entries are built, because each type entry
    // points at one.
    ScanDataBlocks();
    for (int i = 0; i < dataBlocks_.Count; ++i)
        BuildDataBlockHeader(dataBlocks, i);
}

CEA861::~CEA861()
{
    // Codecs are reset while the entries they were built under still exist.
    DestroyDescriptors();
    delete blockEntry_;
}

int CEA861::GetDescriptorCount() const
{
    int n = 0;
    // Stops at the first empty slot, relying on ScanDescriptors filling slots from 0 without gaps.
    while (n < kMaxDescriptors && descriptors_.Codecs[n])
        ++n;
    return n;
}

void CEA861::Refuse(const std::string& range)
{
    Message("Out of range - Possible range " + range, EC_LEVEL_ERROR);
}

void CEA861::StoreDescriptorImage(int n, const uint8_t* bytes)
{
    if (n >= 0 && n < kMaxDescriptors && bytes)
        std::memcpy(descriptors_.Images[n], bytes, 18);
}

void CEA861::StoreDataBlockImage(int n, const uint8_t* bytes, int count)
{
    if (n >= 0 && n < kMaxDataBlocks && bytes && count > 0 && count <= kImageSize)
        std::memcpy(dataBlocks_.Images[n], bytes, static_cast<size_t>(count));
}

void CEA861::DestroyDescriptors()
{
    for (auto& d : descriptors_.Codecs)
        d.reset();
}

void CEA861::ScanDescriptors(ECEntry* parent)
{
    // Byte 2 is the offset where descriptors begin; 0 means there are neither descriptors nor data
    // blocks to read.
    const int d = b_[2];
    if (d == 0)
        return;
    int n = 0;
    // Example: d = 54 visits 54, 72, 90 and 108. Images are stored at n, not at the slot index, so
    // empty slots leave no holes.
    for (int p = d; p <= kLastDescriptorStart && n < kMaxDescriptors; p += 18) {
        if (AllZero(b_ + p, 18))
            continue;
        StoreDescriptorImage(n, b_ + p);
        // The codec gets the image, so its edits reach b_ only through Encode.
        descriptors_.Codecs[n] = CreateCeaDescriptor(tree_, parent, n, descriptors_.Images[n]);
        ++n;
    }
}

void CEA861::ScanDataBlocks()
{
    const int d = b_[2];
    if (d == 0)
        return;
    // Data blocks occupy bytes 4 to d - 1; the cap keeps the checksum byte out.
    const int limit = std::min(d, 127);
    int position = 4;
    while (position < limit) {
        const int length = b_[position] & 0x1F;
        // Example: limit 14, position 10, L = 5 needs bytes 10 to 15, so the scan stops and keeps
        // only the blocks already read.
        if (position + length + 1 > limit) {
            Message("Range error - CEA Datablock overflows over allowed range", EC_LEVEL_ERROR);
            return;
        }
        if (dataBlocks_.Count == kMaxDataBlocks) {
            Message(
                "Internal error triggered - Number of CEA data blocks has exceeded theoretical maximum, decoder "
                "halted",
                EC_LEVEL_ERROR);
            return;
        }
        // An L = 0 header ends the scan, so any blocks after it are not read.
        if (length == 0) {
            Message("CEA Datablock length is zero", EC_LEVEL_ERROR);
            return;
        }
        // Header plus payload: at most 32 bytes, which always fits the 36-byte image.
        StoreDataBlockImage(dataBlocks_.Count, b_ + position, length + 1);
        ++dataBlocks_.Count;
        position += length + 1;
    }
}

void CEA861::BuildDataBlockHeader(ECEntry* parent, int index)
{
    // The type entry's Rethink rebuilds the payload entries when the type changes.
    ECEntry* type = AddNamed(parent, kTypeRow, ECFormat("Data block %d Type", index), dataBlocks_.Images[index], 0,
                             ECRethink::Bind<&CEA861::BuildDataBlockPayload>(this));
    BuildDataBlockPayload(*type);
}

void CEA861::Encode()
{
    int p = 4;
    // With no data blocks, no native count and no descriptors, byte 2 is 0, and the memset below
    // clears bytes 4 to 126.
    if (dataBlocks_.Count == 0 && (b_[3] & 0x0F) == 0 && GetDescriptorCount() == 0) {
        b_[2] = 0;
    } else {
        try {
            // Byte 2 follows every data block written, so that when one no
            // longer fits the bytes still parse as the blocks that did.
            for (int i = 0; i < dataBlocks_.Count; ++i) {
                p = SaveCEABlock(dataBlocks_.Images[i], b_, p);
                b_[2] = static_cast<uint8_t>(p);
            }
            // Covers the case with no data blocks, where byte 2 becomes 4.
            b_[2] = static_cast<uint8_t>(p);
            const int m = GetDescriptorCount();
            for (int k = 0; k < m; ++k)
                p = SaveBlock(descriptors_.Images[k], b_, p);
        } catch (const CeaOverrun& e) {
            Message(std::string("CEA-861 codec internal error triggered with message:\r\n'") + e.Text + "'.",
                    EC_LEVEL_ERROR);
        }
    }
    // Example: p = 40 zeroes 87 bytes, 40 to 126.
    std::memset(b_ + p, 0, static_cast<size_t>(kLastPayloadByte + 1 - p));
    unsigned sum = 0;
    // Byte 127 makes all 128 bytes sum to 0 mod 256. Example: a sum of 1F3h gives 0Dh, and F3h +
    // 0Dh = 100h.
    for (int i = 0; i < 127; ++i)
        sum += b_[i];
    b_[127] = static_cast<uint8_t>((0u - sum) & 0xFFu);
}

int CEA861::DescriptorCapacity(int d) const
{
    // A descriptor fits while it ends at byte 126.
    return d > kLastDescriptorStart ? 0 : (kLastPayloadByte + 1 - d) / 18;
}

void CEA861::Rethink(ECEntry& entry)
{
    // Param 0 is the descriptor count: codecs are rebuilt from the current bytes, then repacked
    // from their new images.
    if (entry.GetParam() == 0) {
        DestroyDescriptors();
        ScanDescriptors(&entry);
        Encode();
    } else if (entry.GetParam() == 1) {
        // Encode runs first so the bytes follow the new count before the header entries are
        // rebuilt.
        Encode();
        DeleteChilds(&entry);
        for (int i = 0; i < dataBlocks_.Count; ++i)
            BuildDataBlockHeader(&entry, i);
    }
}

ECVariant CEA861::DecodeHeader(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfText("Valid Header=True\n");
}

ECVariant CEA861::DecodeVersion(int32_t, uint8_t*, EntryInfo& info)
{
    // The note is shown whenever byte 1 is not 3, but the value is still displayed.
    info.Suffix = b_[1] != 3 ? " (NOTE: Codecs are V3 only)" : "";
    return ECVariant::OfInt(b_[1]);
}

void CEA861::EncodeVersion(int32_t, uint8_t*, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 1 || value.Int > 3) {
        Message("Version range error - Possible versios are 1, 2 and 3.", EC_LEVEL_ERROR);
        return;
    }
    b_[1] = static_cast<uint8_t>(value.Int);
}

void CEA861::EncodeRepackTrigger(int32_t, uint8_t*, EntryInfo&, const ECVariant&)
{
    Encode();
}

ECVariant CEA861::DecodeNativeCount(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfInt(b_[3] & 0x0F);
}

void CEA861::EncodeNativeCount(int32_t, uint8_t*, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 15) {
        Refuse("0-15");
        return;
    }
    // Only the low nibble changes; the flag bits above it are kept.
    b_[3] = static_cast<uint8_t>((b_[3] & 0xF0) | value.Int);
}

ECVariant CEA861::DecodeDescriptorCount(int32_t, uint8_t*, EntryInfo& info)
{
    // Counts non-empty slots in b_ directly, not the codecs; the hint shows how many fit behind
    // byte 2.
    const int d = b_[2];
    int n = 0;
    if (d != 0)
        for (int p = d; p <= kLastDescriptorStart; p += 18)
            if (!AllZero(b_ + p, 18))
                ++n;
    info.Hint = ECFormat("0 - %d", DescriptorCapacity(d));
    return ECVariant::OfInt(n);
}

void CEA861::EncodeDescriptorCount(int32_t, uint8_t*, EntryInfo&, const ECVariant& value)
{
    const int n = value.Int;
    if (n < 0 || n > DescriptorCapacity(b_[2])) {
        Message("Range error - Too many 18 byte descriptors.", EC_LEVEL_ERROR);
        return;
    }
    // Repacking first makes byte 2 and the slot contents match the images before slots are filled
    // or cleared.
    Encode();
    const int d = b_[2];
    if (d == 0)
        return;
    int k = 0;
    // Slots are counted by position. Example: n = 2 with slots [DTD, empty, DTD] fills slot 1 with
    // the default image and zeroes slot 2.
    for (int p = d; p <= kLastDescriptorStart; p += 18, ++k) {
        const bool empty = AllZero(b_ + p, 18);
        if (empty && k < n)
            std::memcpy(b_ + p, kDefaultDtdImage, 18);
        else if (!empty && k >= n)
            std::memset(b_ + p, 0, 18);
    }
}

ECVariant CEA861::DecodeDataBlockCount(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfInt(dataBlocks_.Count);
}

void CEA861::EncodeDataBlockCount(int32_t, uint8_t*, EntryInfo&, const ECVariant& value)
{
    // Only 64 images exist.
    if (value.Int < 0 || value.Int > kMaxDataBlocks) {
        Refuse("0-64");
        return;
    }
    // Raising the count revives the kept images; any still holding L = 0 get L = 1 so the repacked
    // bytes scan back the same.
    for (int i = dataBlocks_.Count; i < value.Int; ++i)
        KeepNonEmpty(dataBlocks_.Images[i]);
    dataBlocks_.Count = value.Int;
}

ECVariant CEA861::DecodeDataBlockType(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfText(CeaDataBlockTypeName(data));
}

void CEA861::EncodeDataBlockType(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    // An unknown type index writes nothing and is refused with the list's range.
    if (!CeaWriteDefaultImage(value.Int, data)) {
        Refuse(ECFormat("0-%d", kCeaTypeItems - 1));
        return;
    }
    // A default image with L = 0 would end the next scan there, so it gets at least one payload
    // byte.
    KeepNonEmpty(data);
    Encode();
}

void CEA861::EncodeBitRepack(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value)
{
    // The generic helpers change only the image; Encode copies the change into the block bytes.
    EncodeBit(param, data, info, value);
    Encode();
}

void CEA861::EncodeBitRangeRepack(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value)
{
    // A refused value triggers no repack, so b_ stays as it was.
    if (!EncodeBitRange(param, data, info, value)) {
        Refuse(BitRangeText(param, info));
        return;
    }
    Encode();
}

void CEA861::EncodeClearBitsRepack(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value)
{
    EncodeClearBits(param, data, info, value);
    Encode();
}

ECVariant CEA861::DecodeDataByte(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfInt(data[0]);
}

void CEA861::EncodeDataByte(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 255) {
        Refuse("0-255");
        return;
    }
    // data is the image; the repack copies the byte into the block.
    data[0] = static_cast<uint8_t>(value.Int);
    Encode();
}
