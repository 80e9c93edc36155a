#include "edid/api/ECHexDumpParser.h"
#include "edid/api/ECPrimary.h"

#include "FakeWindow.h"
#include "ToyCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Box = ECPrompts::Box;

class ECFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("XDG_RUNTIME_DIR");
        char templ[512];
        std::snprintf(templ, sizeof templ, "%s/ecfilesXXXXXX", base ? base : "/tmp");
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
        primary.SetPrompts(&prompts);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string ToyBlock(uint8_t value)
    {
        uint8_t b[128];
        ToyCodec::MakeBlock(b, value);
        return std::string(reinterpret_cast<char*>(b), 128);
    }
    void AddToy(uint8_t value)
    {
        const std::string b = ToyBlock(value);
        ASSERT_GE(primary.AddBlock(reinterpret_cast<const uint8_t*>(b.data()), 128), 0);
    }
    std::string BlockBytes(int i)
    {
        uint8_t b[128];
        EXPECT_EQ(primary.GetBlock(i, b, 128), 128);
        return std::string(reinterpret_cast<char*>(b), 128);
    }
    int Count() { return primary.GetBlockCount(); }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> texts;
        for (auto& s : prompts.shown)
            texts.push_back(s.second);
        prompts.shown.clear();
        return texts;
    }

    std::string dir;
    FakePrompts prompts;
    ECPrimary primary{nullptr, {&ToyCodec::Recognise}};
};

TEST_F(ECFilesTest, EcdTextIsExactAndReadsBack)
{
    AddToy(0x5A);
    primary.SaveBlocksToFile(Path("one.ecd"));
    const std::string b = ToyBlock(0x5A);
    std::string expected = ";Created with Marovek EDID Editor library\r\n\r\n;0 - Toy block 0:\r\n";
    for (int k = 0; k < 16; ++k) {
        char line[64];
        const auto* r = reinterpret_cast<const unsigned char*>(b.data()) + 8 * k;
        std::snprintf(line, sizeof line, "$%.2x - %.2x %.2x %.2x %.2x  %.2x %.2x %.2x %.2x\r\n", 8 * k, r[0], r[1],
                      r[2], r[3], r[4], r[5], r[6], r[7]);
        expected += line;
    }
    expected += "\r\n;End of file\r\n";
    EXPECT_EQ(Read("one.ecd"), expected);
    EXPECT_NE(expected.find("$00 - 7e 00 5a 00  00 00 00 00\r\n"), std::string::npos);

    AddToy(0x01);
    AddToy(0xC8);
    primary.SaveBlocksToFile(Path("three.ECD"));
    const std::string saved = Read("three.ECD");
    ECPrimary other(nullptr, {&ToyCodec::Recognise});
    other.SetPrompts(&prompts);
    other.LoadBlocksFromFile(Path("three.ECD"));
    ASSERT_EQ(other.GetBlockCount(), 3);
    for (int i = 0; i < 3; ++i) {
        uint8_t x[128];
        ASSERT_EQ(other.GetBlock(i, x, 128), 128);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(x), 128), BlockBytes(i));
        EXPECT_EQ(other.GetCollection().GetBlock(i)->GetBlockName(), "Toy block " + std::to_string(i));
    }
    other.SaveBlocksToFile(Path("again.ecd"));
    EXPECT_EQ(Read("again.ecd"), saved);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ECFilesTest, BinRoundTripAndLimits)
{
    AddToy(1);
    AddToy(2);
    primary.SaveBlocksToFile(Path("two.bin"));
    EXPECT_EQ(Read("two.bin"), ToyBlock(1) + ToyBlock(2));

    std::string big;
    for (int i = 0; i < 256; ++i)
        big += ToyBlock(static_cast<uint8_t>(i % 200));
    Write("max.BIN", big);
    primary.LoadBlocksFromFile(Path("max.BIN"));
    EXPECT_EQ(Count(), 256);
    EXPECT_EQ(BlockBytes(255), ToyBlock(255 % 200));
    primary.SaveBlocksToFile(Path("max2.bin"));
    EXPECT_EQ(Read("max2.bin"), big);

    Write("over.bin", big + "x");
    primary.LoadBlocksFromFile(Path("over.bin"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Too many blocks - E-EDID Can contain a maximum of 255 blocks!"});
    EXPECT_EQ(Count(), 256);

    Write("short.bin", std::string(100, '\x7e'));
    primary.LoadBlocksFromFile(Path("short.bin"));
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"Error: Loaded 100 bytes, but Loadsize must be a multiple of 128 bytes"});
    EXPECT_EQ(Count(), 256);

    Write("empty.bin", "");
    primary.LoadBlocksFromFile(Path("empty.bin"));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Count(), 0);
}

TEST_F(ECFilesTest, HexParserRules)
{
    struct Row {
        const char* text;
        int nibbles;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"0x1F", 2, {0x1F}},           {"0X1F", 3, {0x01, 0xF0}},           {"$123", 1, {0x30}},
        {"; 12 34\r\nab", 2, {0xAB}},  {"// 12\nab / cd", 4, {0xAB, 0xCD}}, {"a$\n12", 3, {0xA1, 0x20}},
        {"zz 1-2:3", 3, {0x12, 0x30}}, {"; comment $4567", 2, {0x67}},      {"0", 1, {0x00}},
    };
    for (const Row& r : rows) {
        std::vector<uint8_t> out(ECHexDumpParser::kOutputSize, 0);
        EXPECT_EQ(primary.ParseHexDump(out.data(), r.text, std::strlen(r.text)), r.nibbles) << r.text;
        for (size_t i = 0; i < r.bytes.size(); ++i)
            EXPECT_EQ(out[i], r.bytes[i]) << r.text << " byte " << i;
    }
    // Split at any point, the parser reads the same ("0x" across a boundary).
    const std::string text = ";x\r\n$00 - 0x1f 0x2E // c\r\n$08 12";
    std::vector<uint8_t> whole(ECHexDumpParser::kOutputSize, 0);
    const int n = primary.ParseHexDump(whole.data(), text.data(), text.size());
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        std::vector<uint8_t> out(ECHexDumpParser::kOutputSize, 0);
        ECHexDumpParser p(out.data());
        p.Feed(text.data(), cut);
        p.Feed(text.data() + cut, text.size() - cut);
        EXPECT_EQ(p.Finish(), n) << cut;
        EXPECT_EQ(out, whole) << cut;
    }
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ECFilesTest, HexLoadErrors)
{
    AddToy(7);
    const std::string before = BlockBytes(0);

    Write("odd.ecd", std::string(257, 'a'));
    primary.LoadBlocksFromFile(Path("odd.ecd"));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Error: Loaded an odd number of hex digits (257) - the last byte is incomplete"});

    Write("huge.ecd", std::string(65537, '1'));
    primary.LoadBlocksFromFile(Path("huge.ecd"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"More than 255 blocks."});
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(BlockBytes(0), before);

    primary.LoadBlocksFromFile(Path("missing.ecd"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Failed to open file '" + Path("missing.ecd") + "'."});
    // What is not a regular file is refused at once: a named pipe would wait
    // for a writer for good, a device would never end.
    ASSERT_EQ(mkfifo(Path("pipe.bin").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("pipe.ecd").c_str(), 0600), 0);
    for (const std::string& name : {dir, Path("pipe.bin"), Path("pipe.ecd"), std::string("/dev/zero")}) {
        primary.LoadBlocksFromFile(name);
        EXPECT_EQ(Shown(), std::vector<std::string>{"Failed to open file '" + name + "'.\r\n'" + name +
                                                    "' is not a regular file."});
    }
    EXPECT_EQ(Count(), 1);

    Write("comments", ";only\r\n// comments\r\n");
    primary.LoadBlocksFromFile(Path("comments"));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Count(), 0);
}

TEST_F(ECFilesTest, UnknownExtensionWarnsAndUnrecognisedBlocksDrop)
{
    std::string text;
    const std::string blocks[3] = {ToyBlock(1), std::string(128, '\x01'), ToyBlock(3)};
    for (const std::string& b : blocks)
        for (unsigned char c : b) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%.2X ", c);
            text += hex;
        }
    Write("dump.txt", text);
    primary.LoadBlocksFromFile(Path("dump.txt"));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].first, Box::Warning);
    EXPECT_EQ(prompts.shown[0].second, "Unknown file extension - Trying as hex-dump");
    prompts.shown.clear();
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(BlockBytes(0), blocks[0]);
    EXPECT_EQ(BlockBytes(1), blocks[2]);
}

TEST_F(ECFilesTest, FailedSaveKeepsTheOldFile)
{
    AddToy(1);
    primary.SaveBlocksToFile(Path("keep.bin"));
    const std::string old = Read("keep.bin");
    ::chmod(Path("keep.bin").c_str(), 0640);

    AddToy(2);
    primary.SaveBlocksToFile(Path("no/such/dir.bin"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Unable to create save file"});

    // Renaming over a folder fails after the data was written: nothing lost.
    ASSERT_EQ(::mkdir(Path("folder.bin").c_str(), 0700), 0);
    primary.SaveBlocksToFile(Path("folder.bin"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Unable to create save file"});

    primary.SaveBlocksToFile(Path("keep.bin"));
    EXPECT_EQ(Read("keep.bin"), ToyBlock(1) + ToyBlock(2));
    struct stat st {};
    ASSERT_EQ(::stat(Path("keep.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(old, Read("keep.bin"));

    // No temporary file is left behind.
    int files = 0;
    for (const char* n : {"keep.bin", "folder.bin"})
        files += ::access(Path(n).c_str(), F_OK) == 0;
    EXPECT_EQ(files, 2);
    std::string listing;
    FILE* ls = ::popen(("ls -A '" + dir + "'").c_str(), "r");
    char buf[256];
    while (std::fgets(buf, sizeof buf, ls))
        listing += buf;
    ::pclose(ls);
    EXPECT_EQ(listing, "folder.bin\nkeep.bin\n");
}

TEST_F(ECFilesTest, WithoutPromptsTheOwnerIsTold)
{
    struct Owner {
        static void Callback(void* o, int code, int value, const char* text)
        {
            auto* self = static_cast<Owner*>(o);
            self->code = code;
            self->value = value;
            self->text = text;
        }
        int code = 0;
        int value = 0;
        std::string text;
    } owner;
    ECPrimary bare(nullptr, {&ToyCodec::Recognise});
    EC_SetOwner(bare.Handle(), &owner, &Owner::Callback);
    bare.LoadBlocksFromFile(Path("missing.bin"));
    EXPECT_EQ(owner.code, EC_NOTIFY_MESSAGE);
    EXPECT_EQ(owner.value, EC_MSG_SHOW | EC_MSG_ERROR);
    EXPECT_EQ(owner.text, "Failed to open file '" + Path("missing.bin") + "'.");
}

}  // namespace
