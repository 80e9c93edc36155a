// A CEA-861 block from the input, then edits of its fields chosen by the
// rest of the input. After every edit the block's checksum must be right and
// no data block may be packed with length 0.
#include "edid/cea/CEA861.h"
#include "edid/core/ECCollection.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Drop(void*, int, const std::string&) {}

const char* const kTexts[] = {"1.2.3.4", "16:9", "1.15", "", "15.15.15.15", "3.55:1", "x", "0.5", "2"};

void Check(const ECRootParser& block)
{
    uint8_t b[128];
    if (block.CopyBytes(b, 128) != 128)
        std::abort();
    unsigned sum = 0;
    for (uint8_t x : b)
        sum += x;
    if ((sum & 0xFF) != 0)
        std::abort();
    const int d = b[2];
    for (int p = 4; d != 0 && p < d && p < 127;) {
        const int length = b[p] & 0x1F;
        if (length == 0)
            std::abort();
        p += length + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 128 || size > 128 + 3 * 64)
        return 0;
    std::vector<uint8_t> block(data, data + 128);
    block[0] = 0x02;
    ECCollection collection(ECMessageSink(&Drop, nullptr), ECRecogniserList{&IsCEA861Block});
    if (collection.AddBlock(block.data(), 128) != 0)
        std::abort();
    Check(*collection.GetBlock(0));

    for (size_t i = 128; i + 3 <= size; i += 3) {
        std::vector<ECEntry*> editable;
        for (ECEntry* e : *collection.GetRoot()->GetEncodeChain())
            if (!(e->GetFlags() & ECT_READ_ONLY))
                editable.push_back(e);
        if (editable.empty())
            break;
        ECEntry* e = editable[data[i] % editable.size()];
        const int raw = static_cast<int8_t>(data[i + 2]);
        ECVariant value;
        switch (data[i + 1] % 4) {
            case 0:
                value.SetInt(raw);
                break;
            case 1:
                value.SetInt(raw * 37);
                break;
            case 2:
                value.SetText(kTexts[static_cast<unsigned>(data[i + 2]) % (sizeof kTexts / sizeof kTexts[0])]);
                break;
            default:
                value.SetReal(raw / 64.0);
                break;
        }
        e->SetValue(value);
        if (e->GetFlags() & ECT_RETHINK_ON_SET)
            CallRethinkFunction(e);
        Check(*collection.GetBlock(0));
    }
    return 0;
}
