#include "edid/core/ECFieldRow.h"

#include "edid/core/ECHelper.h"

ECEntry* AddFieldRowAs(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row,
                       const std::string& name, int32_t param, ECRethink rethink)
{
    auto info = ECHelper::CreateEntryInfo(row.Flags, name, ECDecoder(row.Decode, row.Decode ? codec : nullptr),
                                          ECEncoder(row.Encode, row.Encode ? codec : nullptr), row.Hint ? row.Hint : "",
                                          row.List ? row.List : "");
    uint8_t* data = bytes ? bytes + row.Byte : nullptr;
    if (rethink)
        return new ECEntry(tree, parent, std::move(info), param, data, rethink);
    return ECEntry::NewChild(tree, parent, std::move(info), param, data);
}

ECEntry* AddFieldRow(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row)
{
    return AddFieldRowAs(tree, parent, codec, bytes, row, row.Name, row.Param);
}

ECEntry* AddFieldRowWithRethink(ECTreeView* tree, ECEntry* parent, void* codec, uint8_t* bytes, const ECFieldRow& row,
                                ECRethink rethink)
{
    ECEntry* e = AddFieldRowAs(tree, parent, codec, bytes, row, row.Name, row.Param, rethink);
    if (!rethink.IsEmpty())
        rethink(*e);
    return e;
}
