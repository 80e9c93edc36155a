// stapl_run on a configuration program written the way vendor tools write
// them, with an image of several megabits: the run ends with exit code 0, the
// model FPGA reports CONF_DONE, and the configuration scan in --dr-log is the
// data the program declares, expanded by the tests' own decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/updater/stapl/AcaCodec.h"
#include "tests/updater/stapl/VendorProgram.h"
#include "tests/updater/support/PackageBuilder.h"
#include "tests/updater/support/ProgramRun.h"

namespace trv::stapl::test {
namespace {

// The bits of a --dr-log line ("<count> <hex, last digit holds bit 0>").
std::vector<uint8_t> LoggedBits(const std::string& hex, size_t count)
{
    std::vector<uint8_t> bits(count, 0);
    for (size_t d = 0; d < hex.size(); ++d) {
        const char c = hex[hex.size() - 1 - d];
        const int v = c <= '9' ? c - '0' : c - 'A' + 10;
        for (int b = 0; b < 4; ++b)
            if (d * 4 + b < count)
                bits[d * 4 + b] = static_cast<uint8_t>((v >> b) & 1);
    }
    return bits;
}

std::vector<uint8_t> BitsOf(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<uint8_t> bits(count, 0);
    for (size_t i = 0; i < count && i / 8 < bytes.size(); ++i)
        bits[i] = static_cast<uint8_t>((bytes[i / 8] >> (i % 8)) & 1);
    return bits;
}

TEST(VendorStyleProgram, StaplRunConfiguresTheModelFpga)
{
    const char* exe = std::getenv("STAPL_RUN_EXE");
    if (!exe)
        GTEST_SKIP() << "STAPL_RUN_EXE names the program under test";
    const std::vector<uint8_t> image = ConfigurationLikeImage(712'500, 11);  // 5.7 Mbit
    const std::string program = VendorConfigureProgram(image);
    const std::string dir = upd::test::TestDir("stapl_vendor");
    const std::string path = dir + "/configure.jam";
    const std::string log = dir + "/configure.drlog";
    upd::test::WriteFile(path, upd::test::BytesOf(program));

    const upd::test::ProgramOutcome o = upd::test::RunProgram(exe, {"-aCONFIGURE", "--dr-log", log, path});
    EXPECT_EQ(o.exitStatus, 0) << o.out << o.err;
    EXPECT_EQ(o.out, "Device EP3C25 found\nCONF_DONE\nstatus 0 exit 0\ndevice 0 CONF_DONE 1\n") << o.err;

    // The declared array, expanded apart from the player, is the ones the
    // tools put ahead of the image and then the image itself.
    const std::vector<uint8_t> declared = AcaDecode(DeclaredArrayChars(program, kVendorConfigArray));
    const size_t bits = 304 + image.size() * 8;
    const std::vector<uint8_t> declaredBits = BitsOf(declared, bits);
    ASSERT_EQ(declared.size(), (bits + 7) / 8);
    EXPECT_EQ(std::count(declaredBits.begin(), declaredBits.begin() + 304, 1), 304);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), declared.begin() + 38));

    // One line per Shift-DR stay: IDCODE, the image, the status cells.
    std::ifstream in(log);
    std::string line;
    std::vector<std::pair<size_t, std::string>> scans;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        size_t count = 0;
        std::string hex;
        fields >> count >> hex;
        scans.emplace_back(count, hex);
    }
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].first, 32u);
    EXPECT_EQ(scans[1].first, bits);
    EXPECT_EQ(scans[2].first, 732u);
    EXPECT_TRUE(LoggedBits(scans[1].second, scans[1].first) == declaredBits);
}

}  // namespace
}  // namespace trv::stapl::test
