#include "updater/vxf/ConsoleVXFReader.h"
#include "updater/vxf/VXFReader.h"

#include "tests/updater/support/PackageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace trv::upd::test;

namespace {

std::string Dir()
{
    return TestDir("vxf");
}

std::vector<PackageBlock> ThreeBlocks()
{
    PackageBlock cdf{3, VXF_BLOCK_CDF, 0x0102, 1, 2, BytesOf("P ActionCode(Cfg);\n")};
    PackageBlock jam{3, VXF_BLOCK_JAM, 0x0203, 4, 5, BytesOf("NOTE \"x\";\n")};
    PackageBlock rbf{3, VXF_BLOCK_RBF, 0x0304, 6, 7, std::vector<std::uint8_t>(1000, 0xA5)};
    return {cdf, jam, rbf};
}

std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::string path = Dir() + "/" + name;
    WriteFile(path, bytes);
    return path;
}

std::string ConstructionError(const std::string& path)
{
    try {
        VXFReader r(path);
        return "";
    } catch (const VxfError& e) {
        return e.what();
    }
}

}  // namespace

TEST(VxfAdler32, KnownValues)
{
    EXPECT_EQ(VXFReader::Adler32(nullptr, 0), 1u);
    const char* wiki = "Wikipedia";
    EXPECT_EQ(VXFReader::Adler32(reinterpret_cast<const std::uint8_t*>(wiki), 9), 0x11E60398u);
    // Long runs of 0xFF exercise the modulo points between runs.
    std::vector<std::uint8_t> ff(100000, 0xFF);
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : ff) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(VXFReader::Adler32(ff.data(), ff.size()), (b << 16) | a);
}

TEST(VxfReader, ConstructionFailuresGiveTheirTexts)
{
    auto good = BuildPackage(ThreeBlocks());
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string expected;  // "%s" stands for the path
    };
    const std::vector<Case> cases = {
        {"short.vxf", [](auto& b) { b.resize(95); }, "Failed to read '%s'."},
        {"magic.vxf", [](auto& b) { b[3] = '1'; }, "Invalid file '%s'."},
        {"hdrsum.vxf", [](auto& b) { b[50] ^= 1; }, "Checksum error on file header '%s'."},
        {"block2.vxf",
         [](auto& b) {
             // Third block header: after the header, two headers and two payloads.
             std::size_t third = 96 + 72 + 19 + 72 + 10;
             b[third + 20] ^= 0x40;
         },
         "Block checksum error in block header, block #2"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        std::string path = Write(c.name, bytes);
        std::string expected = c.expected;
        if (auto pos = expected.find("%s"); pos != std::string::npos)
            expected.replace(pos, 2, path);
        EXPECT_EQ(ConstructionError(path), expected) << c.name;
    }
    EXPECT_EQ(ConstructionError(Dir() + "/absent.vxf"), "Could not open '" + Dir() + "/absent.vxf'.");
    // Not a regular file: refused at once instead of read (a FIFO would block).
    EXPECT_EQ(ConstructionError(Dir()), "Could not open '" + Dir() + "'.");
    const std::string fifo = Dir() + "/pipe.vxf";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ConstructionError(fifo), "Could not open '" + fifo + "'.");
}

TEST(VxfReader, FindsVersionsAndReadsPayloads)
{
    auto blocks = ThreeBlocks();
    // A second CDF block with the same keys: the earlier one wins.
    blocks.push_back(PackageBlock{3, VXF_BLOCK_CDF, 9, 9, 9, BytesOf("other")});
    std::string path = Write("good.vxf", BuildPackage(blocks));
    VXFReader r(path);
    ASSERT_EQ(r.Blocks().size(), 4u);
    std::uint16_t build = 1;
    std::uint8_t major = 1, minor = 1;
    EXPECT_EQ(r.GetBlockVersion(3, VXF_BLOCK_JAM, build, major, minor), VXF_OK);
    EXPECT_EQ(build, 0x0203);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 5);
    EXPECT_EQ(r.GetBlockVersion(4, VXF_BLOCK_JAM, build, major, minor), VXF_ERR_BLOCK_MISSING);
    EXPECT_EQ(build, 0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);

    std::unique_ptr<std::uint8_t[]> data;
    std::uint32_t size = 0;
    ASSERT_EQ(r.ReadBlockData(3, VXF_BLOCK_CDF, data, size), VXF_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), "P ActionCode(Cfg);\n");
    ASSERT_EQ(r.ReadBlockData(3, VXF_BLOCK_RBF, data, size), VXF_OK);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(r.ReadBlockData(5, VXF_BLOCK_RBF, data, size), VXF_ERR_BLOCK_MISSING);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(VxfReader, BlockReadFailures)
{
    auto blocks = ThreeBlocks();
    blocks[1].badPayloadSum = true;
    PackageBlock empty1{4, VXF_BLOCK_CDF, 0, 0, 0, {}};
    PackageBlock emptyBad{4, VXF_BLOCK_JAM, 0, 0, 0, {}};
    emptyBad.badPayloadSum = true;
    PackageBlock huge{4, VXF_BLOCK_RBF, 0, 0, 0, BytesOf("tail")};
    huge.overrideSize = true;
    huge.claimedSize = 0xFFFFFF00u;
    blocks.push_back(empty1);
    blocks.push_back(emptyBad);
    blocks.push_back(huge);
    std::string path = Write("fail.vxf", BuildPackage(blocks));
    VXFReader r(path);
    ASSERT_EQ(r.Blocks().size(), 6u);
    std::unique_ptr<std::uint8_t[]> data;
    std::uint32_t size = 7;
    EXPECT_EQ(r.ReadBlockData(3, VXF_BLOCK_JAM, data, size), VXF_ERR_CHECKSUM);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(r.ReadBlockData(4, VXF_BLOCK_CDF, data, size), VXF_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(r.ReadBlockData(4, VXF_BLOCK_JAM, data, size), VXF_ERR_CHECKSUM);
    // A size beyond the file ends the walk and fails the read, without
    // trying to allocate the claimed size.
    EXPECT_EQ(r.ReadBlockData(4, VXF_BLOCK_RBF, data, size), VXF_ERR_ACCESS);
}

TEST(VxfReader, StrayTailGivesEmptyList)
{
    auto bytes = BuildPackage({});
    bytes.insert(bytes.end(), 40, 0x11);
    VXFReader r(Write("stray.vxf", bytes));
    EXPECT_TRUE(r.Blocks().empty());
    std::uint16_t build;
    std::uint8_t major, minor;
    for (std::uint32_t type : {VXF_BLOCK_CDF, VXF_BLOCK_JAM, VXF_BLOCK_RBF})
        EXPECT_EQ(r.GetBlockVersion(3, type, build, major, minor), VXF_ERR_BLOCK_MISSING);
}

TEST(VxfReader, ConsoleReaderLocksOthersOut)
{
    std::string path = Write("shared.vxf", BuildPackage(ThreeBlocks()));
    {
        VXFReader a(path);
        VXFReader b(path);  // updater readers share
        EXPECT_EQ(ConstructionError(path), "");
        EXPECT_THROW(ConsoleVXFReader c(path), VxfError);
    }
    ConsoleVXFReader console(path);
    std::uint16_t build;
    std::uint8_t major, minor;
    EXPECT_EQ(console.GetBlockVersion(3, VXF_BLOCK_RBF, build, major, minor), VXF_OK);
    EXPECT_EQ(build, 0x0304);
    EXPECT_EQ(ConstructionError(path), "Could not open '" + path + "'.");
}
