// The firmware dialog's view of packages: models by device type, version
// texts, the version match, the package check and the folder search.
#include <dirent.h>
#include <zlib.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "console/firmware/FirmwarePackages.h"
#include "tests/console/firmware/FirmwarePackages.h"

namespace {

using namespace trv::console;
using namespace fwtest;

// Each row pairs a device type with the model text and package key the dialog shows; types 0 and
// 255 sit outside the listed types and both get key -1, the same key the package check refuses in
// its "no package key" row.
TEST(FirmwareModels, EachDeviceTypeHasItsTextAndPackageKey)
{
    const struct {
        int deviceType;
        const char* text;
        int key;
    } rows[] = {
        {2, "Model: TRV-04 LVDS", 4},
        {3, "Model: TRV-04 KSTO", 5},
        {4, "Model: TRV-04 DP", 3},
        {5, "Model: TRV-04 QLVDS", 4},
        {6, "Model: TRV-04 OLVDS", 4},
        {0, "Model: -Unknown- [Cannot update]", -1},
        {255, "Model: -Unknown- [Cannot update]", -1},
    };
    for (const auto& r : rows) {
        // SCOPED_TRACE tags any failure with the row's device type, so a wrong row can be told
        // from the others.
        SCOPED_TRACE(r.deviceType);
        EXPECT_STREQ(ModelOfDeviceType(r.deviceType).text, r.text);
        EXPECT_EQ(ModelOfDeviceType(r.deviceType).packageTypeId, r.key);
    }
}

TEST(FirmwareVersions, TextsAndTheMatchReadByte0AsMajor)
{
    // VersionText prints byte 0, byte 1 and byte 2 as major, minor and build: 0x000A0002 holds the
    // bytes 02, 00, 0A, giving "2.0.10", and 0x00FFFEFD holds FD, FE, FF, giving "253.254.255".
    EXPECT_EQ(VersionText(kRequired), "2.0.10");
    EXPECT_EQ(VersionText(0xFF030201), "1.2.3") << "byte 3 is not shown";
    EXPECT_EQ(VersionText(0x00FFFEFD), "253.254.255");

    // MatchesRequired compares each field of the package version with the same byte of the
    // required word, so a difference in any one field fails the match.
    const struct {
        PackageVersion version;
        bool matches;
    } rows[] = {
        {{2, 0, 10}, true},
        {{2, 0, 11}, false},
        {{2, 1, 10}, false},
        {{3, 0, 10}, false},
        // The 16-bit build never equals the 8-bit required build above 255.
        {{2, 0, 10 + 256}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.version.build);
        EXPECT_EQ(MatchesRequired(r.version, kRequired), r.matches);
    }
}

TEST(PackageCheck, ReadsTheJamVersionOrFailsWithTheReadersText)
{
    // FreshDir empties the folder first, so files left by an earlier run cannot change what the
    // check sees.
    const std::string dir = FreshDir("fw_check");
    const std::string good = Put(dir, "good.vxf", Package(DEVTYPEID_DP, 2, 0, 10));
    const PackageVersion v = ReadPackageVersion(good, DEVTYPEID_DP);
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.build, 10);

    std::vector<uint8_t> badMagic = Package(DEVTYPEID_DP, 2, 0, 10);
    // Changing only the first byte keeps the rest of the package valid, so the magic check is the
    // one that rejects it.
    badMagic[0] = 'W';
    // The first three texts name the path that failed; another card's package, a missing block and
    // key -1 all give the same kBlocksMissing text.
    const struct {
        const char* what;
        std::string path;
        int key;
        std::string text;
    } rows[] = {
        {"missing file", dir + "/none.vxf", DEVTYPEID_DP, "Could not open '" + dir + "/none.vxf'."},
        {"short file", Put(dir, "short.vxf", {'V', 'X', 'F', 0}), DEVTYPEID_DP,
         "Failed to read '" + dir + "/short.vxf'."},
        {"wrong magic", Put(dir, "magic.vxf", badMagic), DEVTYPEID_DP, "Invalid file '" + dir + "/magic.vxf'."},
        {"other card's package", good, DEVTYPEID_LVDS, kBlocksMissing},
        {"no RBF block", Put(dir, "norbf.vxf", Package(DEVTYPEID_DP, 2, 0, 10, {VXF_BLOCK_CDF, VXF_BLOCK_JAM})),
         DEVTYPEID_DP, kBlocksMissing},
        {"no CDF block", Put(dir, "nocdf.vxf", Package(DEVTYPEID_DP, 2, 0, 10, {VXF_BLOCK_JAM, VXF_BLOCK_RBF})),
         DEVTYPEID_DP, kBlocksMissing},
        {"no Jam block", Put(dir, "nojam.vxf", Package(DEVTYPEID_DP, 2, 0, 10, {VXF_BLOCK_CDF, VXF_BLOCK_RBF})),
         DEVTYPEID_DP, kBlocksMissing},
        {"no package key", good, -1, kBlocksMissing},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            ReadPackageVersion(r.path, r.key);
            // The file was accepted when no exception is thrown; an exception of another type
            // would escape the catch and fail the test.
            ADD_FAILURE() << "accepted";
        } catch (const PackageError& e) {
            EXPECT_EQ(std::string(e.what()), r.text);
        }
    }
}

// Version bytes placed by hand into the Jam header, its sum made by zlib.
TEST(PackageCheck, TheJamVersionComesFromOffsets48To51)
{
    std::vector<uint8_t> bytes = Package(DEVTYPEID_KSTO, 9, 9, 9);
    // 96 + 72 + 7 = 175, the offset where the Jam block's header begins; the assertion checks that
    // its block type sits at offset 4 of that header.
    const size_t jam = 96 + 72 + 7;  // file header, CDF header and its "payload"
    ASSERT_EQ(bytes[jam + 4], VXF_BLOCK_JAM);
    bytes[jam + 48] = 0x34;  // build 0x1234, little-endian
    bytes[jam + 49] = 0x12;
    bytes[jam + 50] = 7;  // minor
    bytes[jam + 51] = 3;  // major
    // The header's sum covers its first 68 bytes and is Adler-32 seeded with adler32(0, nullptr,
    // 0); rewriting it keeps the hand-edited header passing its check.
    const uLong sum = adler32(adler32(0, nullptr, 0), bytes.data() + jam, 68);
    // The sum is stored little-endian at offsets 68 to 71 of the Jam header.
    for (int i = 0; i < 4; ++i)
        bytes[jam + 68 + i] = static_cast<uint8_t>(sum >> (8 * i));
    const std::string path = Put(FreshDir("fw_offsets"), "hand.vxf", bytes);
    // Reading 3.7.0x1234 back shows major at 51, minor at 50 and a little-endian build at 48 and
    // 49.
    const PackageVersion v = ReadPackageVersion(path, DEVTYPEID_KSTO);
    EXPECT_EQ(v.major, 3);
    EXPECT_EQ(v.minor, 7);
    EXPECT_EQ(v.build, 0x1234);
}

TEST(PackageSearch, TakesTheFirstQualifyingFileInListingOrder)
{
    const std::string dir = FreshDir("fw_search");
    // Each file in this first round fails for one reason: build 9, another card, a build of 266, a
    // flipped byte, a name without .vxf, or a folder.
    Put(dir, "old.vxf", Package(DEVTYPEID_DP, 2, 0, 9));
    Put(dir, "lvds.vxf", Package(DEVTYPEID_LVDS, 2, 0, 10));
    Put(dir, "wide-build.vxf", Package(DEVTYPEID_DP, 2, 0, 10 + 256));
    std::vector<uint8_t> damaged = Package(DEVTYPEID_DP, 2, 0, 10);
    // Byte 100 lies inside the CDF block header (offsets 96 to 167), so the package no longer
    // passes the check.
    damaged[100] ^= 1;
    Put(dir, "damaged.vxf", damaged);
    Put(dir, "right.bin", Package(DEVTYPEID_DP, 2, 0, 10));
    std::filesystem::create_directories(dir + "/folder.vxf");
    EXPECT_EQ(FindCompatiblePackage(dir, DEVTYPEID_DP, kRequired), "") << "nothing qualifies yet";

    // The upper-case name has to qualify too, since it may be the first of the two in listing
    // order.
    const std::string upper = Put(dir, "FIRST.VXF", Package(DEVTYPEID_DP, 2, 0, 10));
    const std::string lower = Put(dir, "second.vxf", Package(DEVTYPEID_DP, 2, 0, 10));
    // The order the file system lists them in, as readdir gives it.
    std::string expected;
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // Only the first of the two names that readdir returns is kept, as the search takes the
        // first file that qualifies.
        if (expected.empty() && (name == "FIRST.VXF" || name == "second.vxf"))
            expected = dir + "/" + name;
    }
    closedir(d);
    EXPECT_EQ(FindCompatiblePackage(dir, DEVTYPEID_DP, kRequired), expected);
    EXPECT_EQ(FindCompatiblePackage(dir, DEVTYPEID_LVDS, kRequired), dir + "/lvds.vxf");
    // A folder that does not exist gives an empty result, not an error.
    EXPECT_EQ(FindCompatiblePackage(dir + "/missing", DEVTYPEID_DP, kRequired), "");
}

TEST(PackageSearch, TheFolderComesFromTheEnvironment)
{
    setenv("TRV_FIRMWARE_DIR", "/some/where/", 1);
    // The trailing slash of the variable is dropped.
    EXPECT_EQ(FirmwareFolder(), "/some/where");
    unsetenv("TRV_FIRMWARE_DIR");
    const std::string beside = FirmwareFolder();
    // Without the variable the folder falls back to a default path, checked here only by its fixed
    // ending.
    EXPECT_TRUE(beside.ends_with("/share/Marovek/Firmware")) << beside;
}

}  // namespace
