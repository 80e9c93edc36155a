#include "edid/blocks/ECFieldRow.h"

#include "edid/core/ECHelper.h"

ECEntry* AddFieldRow(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row)
{
    auto info = ECHelper::CreateEntryInfo(row.Flags, row.Name, ECDecoder(row.Decode, row.Decode ? codec : nullptr),
                                          ECEncoder(row.Encode, row.Encode ? codec : nullptr), row.Hint, row.List);
    return ECEntry::NewChild(tree, parent, std::move(info), row.Param, bytes ? bytes + row.Byte : nullptr);
}

ECEntry* AddFieldRowWithRethink(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row,
                                ECRethink rethink)
{
    auto info = ECHelper::CreateEntryInfo(row.Flags, row.Name, ECDecoder(row.Decode, row.Decode ? codec : nullptr),
                                          ECEncoder(row.Encode, row.Encode ? codec : nullptr), row.Hint, row.List);
    ECEntry* e = new ECEntry(tree, parent, std::move(info), row.Param, bytes ? bytes + row.Byte : nullptr, rethink);
    if (!rethink.IsEmpty())
        rethink(*e);
    return e;
}

std::string ECBytesToText(const uint8_t* bytes, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string ECTextToBytes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xC0 && c < 0xE0)
            n = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c < 0xF0)
            n = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c < 0xF8)
            n = 4, cp = c & 0x07;
        if (n > 1) {
            size_t k = 1;
            for (; k < n && i + k < text.size() && (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80; ++k)
                cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
            if (k != n)  // not UTF-8 after all: the byte is the character
                cp = c, n = 1;
        }
        out += static_cast<char>(cp & 0xFF);
        i += n;
    }
    return out;
}
