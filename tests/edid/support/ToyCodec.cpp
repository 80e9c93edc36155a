#include "ToyCodec.h"

#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"

#include <cstdio>
#include <cstring>

namespace {

ECHelper* Create(ECEntry* root, int index, int length, uint8_t* bytes, ECTreeView* tree)
{
    return new ToyCodec(root, index, length, bytes, tree);
}

void Release(ECHelper* codec)
{
    delete static_cast<ToyCodec*>(codec);
}

constexpr ECBlockCodec kToy{&Create, &Release};

}  // namespace

const ECBlockCodec* ToyCodec::Recognise(const uint8_t* bytes, int length)
{
    return (length == 128 && bytes[0] == kTag) ? &kToy : nullptr;
}

void ToyCodec::MakeBlock(uint8_t* out, uint8_t value)
{
    std::memset(out, 0, 128);
    out[0] = kTag;
    out[2] = value;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += out[i];
    out[127] = static_cast<uint8_t>(0u - sum);
}

ToyCodec::ToyCodec(ECEntry* root, int index, int, uint8_t* bytes, ECTreeView* tree) : root_(root), index_(index)
{
    block_ = new ECEntry(tree, root,
                         CreateEntryInfo(ECT_KIND_GROUP, ECFormat("Toy %d", index), ECDecoder(), ECEncoder(), "", ""),
                         0, bytes, ECRethink());
    ECEntry* fields = ECEntry::NewChild(
        tree, block_, CreateEntryInfo(ECT_KIND_GROUP, "Fields", ECDecoder(), ECEncoder(), "", ""), 0, bytes);
    ECEntry::NewChild(tree, fields,
                      CreateEntryInfo(ECT_KIND_BIT, "Flag", ECDecoder::Of<&DecodeBit>(this),
                                      ECEncoder::Of<&EncodeBit>(this), "flag", ""),
                      0, bytes + 1);
    ECEntry::NewChild(tree, fields,
                      CreateEntryInfo(ECT_KIND_INTEGER, "Value", ECDecoder::Bind<&ToyCodec::DecodeValue>(this),
                                      ECEncoder::Bind<&ToyCodec::EncodeValue>(this), "0..200", ""),
                      0, bytes + 2);
    ECEntry::NewChild(tree, fields,
                      CreateEntryInfo(ECT_KIND_SELECTION, "Mode", ECDecoder::Bind<&ToyCodec::DecodeIndex>(this),
                                      ECEncoder::Bind<&ToyCodec::EncodeValue>(this), "", "A\r\nB\r\nC"),
                      0, bytes + 3);
    ECEntry::NewChild(tree, fields,
                      CreateEntryInfo(ECT_KIND_TEXT, "Reserved", ECDecoder::Of<&DecodeReservedBits>(this),
                                      ECEncoder::Of<&EncodeClearBits>(this), "", ""),
                      0xF0, bytes + 1);
    ECEntry* seen =
        ECEntry::NewChild(tree, block_,
                          CreateEntryInfo(ECT_KIND_INTEGER, "Blocks seen",
                                          ECDecoder::Bind<&ToyCodec::DecodeBlocksSeen>(this), ECEncoder(), "", ""),
                          0, nullptr);
    seen->AddDependency(":/Blocks in collection");
    ECEntry* checksum = ECEntry::NewChild(
        tree, block_,
        CreateEntryInfo(ECT_KIND_TEXT | ECT_REENCODE_ON_DEPEND, "Checksum", ECDecoder::Of<&DecodeChecksum>(this),
                        ECEncoder::Of<&EncodeChecksum>(this), "", ""),
        0, bytes);
    checksum->AddDependency(ECFormat(":/Toy %d/Fields/*", index));
}

ToyCodec::~ToyCodec()
{
    delete block_;
}

void ToyCodec::Message(const std::string& text, int level)
{
    block_->Message(level, text);
}

void ToyCodec::GetName(char* buffer, int size)
{
    std::snprintf(buffer, static_cast<size_t>(size), "Toy block %d", index_);
}

ECVariant ToyCodec::DecodeValue(int32_t, uint8_t* data, EntryInfo&)
{
    return ECVariant::OfInt(data[0]);
}

void ToyCodec::EncodeValue(int32_t, uint8_t* data, EntryInfo&, const ECVariant& value)
{
    if (value.Int < 0 || value.Int > 200) {
        Message("Out of range - Possible range 0 - 200", EC_LEVEL_ERROR);
        return;
    }
    data[0] = static_cast<uint8_t>(value.Int);
}

ECVariant ToyCodec::DecodeIndex(int32_t, uint8_t* data, EntryInfo&)
{
    ECVariant v;
    v.SetIntNoText(data[0]);
    return v;
}

ECVariant ToyCodec::DecodeBlocksSeen(int32_t, uint8_t*, EntryInfo&)
{
    // The collection's count entry is the root's first child.
    ECEntry* count = root_->GetChild(0);
    return ECVariant::OfInt(count ? count->GetValue().Int : -1);
}
