// A file load catches the fields up once for all its blocks; the result must
// be the one of adding the blocks one by one.
#include "edid/api/ECPrimary.h"
#include "edid/api/ECStandardRecognisers.h"

#include "EdidSamples.h"
#include "FakeWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace edidtest;

struct Observed {
    std::vector<std::string> fields;  // path, flags and shown value of every entry
    std::string bytes;
    std::vector<std::string> messages;  // sorted: the order may differ
};

void Collect(void* owner, int, int, const char* text)
{
    static_cast<std::vector<std::string>*>(owner)->push_back(text ? text : "");
}

Observed Observe(ECPrimary& p, std::vector<std::string> messages)
{
    Observed o;
    for (ECEntry* e : *p.GetCollection().GetRoot()->GetEncodeChain())
        o.fields.push_back(e->GetPath() + "|" + std::to_string(e->GetFlags()) + "|" + e->GetKindText());
    for (int i = 0; i < p.GetBlockCount(); ++i) {
        uint8_t b[128];
        p.GetBlock(i, b, 128);
        o.bytes.append(reinterpret_cast<char*>(b), 128);
    }
    std::sort(messages.begin(), messages.end());
    o.messages = messages;
    return o;
}

// A block map at block 1, a CEA block whose last descriptor ends at byte 126
// (the re-pack moves it out with an overrun message), stale bytes everywhere
// a catch-up rewrites (extension flag, map, checksums), and kept blocks.
std::vector<Block> Samples()
{
    Block map(128, 0);
    map[0] = 0xF0;
    map[1] = 0x10;  // stale: no such block
    Checksum(map);
    Block overrun = CeaBlock();
    overrun[2] = 109;
    Put(overrun, 109,
        {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x56, 0x50, 0x21, 0x00, 0x00, 0x1E});
    Checksum(overrun);
    Block stale = CeaBlock();
    stale[127] ^= 0x5A;
    return {BaseBlock(0), map, overrun, DisplayIdBlock(), stale, CeaBlock(), DisplayInformationBlock(), BaseBlock(9)};
}

TEST(EdidLoad, FileLoadEqualsAddingBlockByBlock)
{
    char dir[] = "/tmp/ecloadXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/edid.bin";
    const std::vector<Block> blocks = Samples();
    for (size_t n = 1; n <= blocks.size(); ++n) {
        const std::vector<Block> first(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(n));
        std::ofstream(path, std::ios::binary) << Join(first);

        std::vector<std::string> oneByOneMessages;
        ECPrimary oneByOne(nullptr, ECStandardRecognisers());
        oneByOne.SetOwner(&oneByOneMessages, &Collect);
        for (const Block& b : first)
            oneByOne.AddBlock(b.data(), 128);

        std::vector<std::string> loadedMessages;
        FakePrompts prompts;
        ECPrimary loaded(nullptr, ECStandardRecognisers());
        loaded.SetPrompts(&prompts);
        loaded.SetOwner(&loadedMessages, &Collect);
        loaded.LoadBlocksFromFile(path);

        const Observed a = Observe(oneByOne, oneByOneMessages);
        const Observed b = Observe(loaded, loadedMessages);
        EXPECT_EQ(a.fields, b.fields) << n << " blocks";
        EXPECT_EQ(a.bytes, b.bytes) << n << " blocks";
        EXPECT_EQ(a.messages, b.messages) << n << " blocks";
        EXPECT_EQ(loaded.GetBlockCount(), static_cast<int>(n));
    }
    ::unlink(path.c_str());
    ::rmdir(dir);
}

}  // namespace
