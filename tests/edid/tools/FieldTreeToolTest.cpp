#include "edid/api/ECPrimary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ToolRun {
    int status;
    std::string out;
};

ToolRun RunTool(const std::string& args)
{
    ToolRun r{-1, ""};
    FILE* p = ::popen((std::string(EC_FIELDTREE) + " " + args + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        r.out += buf;
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string TempPath(const char* name)
{
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    return std::string(base ? base : "/tmp") + "/" + std::to_string(::getpid()) + name;
}

TEST(FieldTreeToolTest, PrintsPathAndValueOfEveryField)
{
    std::vector<uint8_t> b(128, 0);
    const uint8_t head[20] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x43,
                              0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x17, 0x01, 0x03};
    std::memcpy(b.data(), head, 20);
    const uint8_t name[18] = {0,   0,    0,    0xFC, 0,    'P',  'A',  'N',  'E',
                              'L', 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::memcpy(b.data() + 54, name, 18);
    ECPrimary codec(0);
    ASSERT_EQ(codec.AddBlock(b.data(), 128), 0);
    const std::string file = TempPath("-tool.ecd");
    codec.SaveBlocksToFile(file);

    const ToolRun r = RunTool("'" + file + "'");
    std::remove(file.c_str());
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line : {":/Blocks in collection = 1\n", ":/0/Version = V1.3\n",
                             ":/0/Version/Vendor & Product ID/ID Manufacturer Name = ABC\n",
                             ":/0/Version/Vendor & Product ID/ID Product Code = 0x1234\n",
                             ":/0/Version/18-Byte data blocks/Descriptor 1/Display product name = PANEL\n",
                             ":/0/Version/Display x,y Chromacity coordinates\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(FieldTreeToolTest, ReportsFilesItCannotLoad)
{
    const ToolRun missing = RunTool("'" + TempPath("-missing.bin") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("error: Failed to open file '"), std::string::npos) << missing.out;
    EXPECT_EQ(RunTool("").status, 2);

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"-empty.bin", "", "no EDID block in the file"},
        {"-zero.bin", std::string(128, '\0'), "no EDID block in the file"},
        {"-ff.bin", std::string(128, '\xFF'), "no EDID block in the file"},
        {"-nul.ecd", std::string(64, '\0'), "no EDID block in the file"},
        {"-odd.ecd", std::string(257, 'a'), "odd number of hex digits (257)"},
        {"-big.bin", std::string(256 * 128 + 1, '\x01'), "maximum of 255 blocks"},
    };
    for (const Case& c : cases) {
        const std::string file = TempPath(c.name);
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        const ToolRun r = RunTool("'" + file + "'");
        std::remove(file.c_str());
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    }
}

}  // namespace
