#include "CeaHarness.h"

#include "edid/core/ECFormat.h"

#include <cstring>

CeaHarness::CeaHarness() : collection(ECMessageSink::Bind<&CeaHarness::Sink>(this), ECRecogniserList{&IsCEA861Block}) {}

CeaHarness::CeaHarness(ECTreeView* tree, ECLogList* log)
    : collection(tree, nullptr, log, ECMessageSink::Bind<&CeaHarness::Sink>(this), ECRecogniserList{&IsCEA861Block})
{
}

int CeaHarness::Add(const std::vector<uint8_t>& block)
{
    return collection.AddBlock(block.data(), static_cast<int>(block.size()));
}

std::vector<uint8_t> CeaHarness::Bytes(int index) const
{
    std::vector<uint8_t> out(128);
    collection.GetBlock(index)->CopyBytes(out.data(), 128);
    return out;
}

ECEntry* CeaHarness::Find(const std::string& path)
{
    return collection.GetRoot()->FindByPath(path);
}

void CeaHarness::Set(const std::string& path, const ECVariant& value)
{
    ECEntry* e = Find(path);
    if (!e)
        throw std::runtime_error("no entry " + path);
    e->SetValue(value);
    if (e->GetFlags() & ECT_RETHINK_ON_SET)
        CallRethinkFunction(e);
}

std::string CeaHarness::Text(const std::string& path)
{
    ECEntry* e = Find(path);
    if (!e)
        return "<missing " + path + ">";
    return e->GetKindText();
}

std::map<std::string, std::string> CeaHarness::Fields(int index)
{
    std::map<std::string, std::string> out;
    const std::string prefix = ECLower(BlockPath(index));
    for (ECEntry* e : *collection.GetRoot()->GetEncodeChain()) {
        const std::string path = e->GetPath();
        if (ECLower(path).compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string key = path;
        // Entries that share a path (two quantization ranges) stay apart.
        while (out.count(key))
            key += "#";
        out[key] = e->GetKindText();
    }
    return out;
}

bool CeaHarness::HasMessage(const std::string& text) const
{
    for (const auto& m : messages)
        if (m.second == text)
            return true;
    return false;
}

std::vector<uint8_t> MakeCea(const std::vector<std::vector<uint8_t>>& dataBlocks,
                             const std::vector<std::vector<uint8_t>>& descriptors, uint8_t flags)
{
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x02;
    b[1] = 0x03;
    b[3] = flags;
    size_t p = 4;
    for (const auto& d : dataBlocks)
        for (uint8_t x : d)
            b.at(p++) = x;
    b[2] = static_cast<uint8_t>(p);
    for (const auto& d : descriptors)
        for (uint8_t x : d)
            b.at(p++) = x;
    if (dataBlocks.empty() && descriptors.empty() && (flags & 0x0F) == 0)
        b[2] = 0;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[i];
    b[127] = static_cast<uint8_t>(0u - sum);
    return b;
}

bool ChecksumGood(const std::vector<uint8_t>& block)
{
    unsigned sum = 0;
    for (uint8_t x : block)
        sum += x;
    return (sum & 0xFF) == 0;
}

std::string BlockPath(int index)
{
    return ECFormat(":/%d", index);
}

std::string DataBlockPath(int i, int index)
{
    return BlockPath(index) + ECFormat("/CEA Extensions Version/CEA Data block count/Data block %d Type", i);
}
