// The card's state file as other programs can leave it: truncated while in
// use, cut short, or holding something else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "sim/core/StateFile.h"
#include "tests/sim/core/SimTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMarker = 0xC0FFEE01;

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Opens the file; a fresh one gets the marker in its EEPROM area.
std::unique_ptr<sim::StateFile> OpenMarked(const std::string& path, bool* initialised = nullptr)
{
    if (initialised)
        *initialised = false;
    return sim::StateFile::open(path, [initialised](sim::StateFile& f) {
        f.writeU32(sim::StateFile::kEepromAt, kMarker);
        if (initialised)
            *initialised = true;
    });
}

TEST(StateFileAccess, FileTruncatedWhileInUseGivesErrorsNotSignals)
{
    simtest::TempStateDir dir;
    const std::string path = dir.path() + "/card-X.state";
    auto f = OpenMarked(path);
    ASSERT_TRUE(f->persistent());
    ASSERT_EQ(f->readU32(sim::StateFile::kEepromAt), kMarker);

    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    uint8_t flash[16];
    std::fill(std::begin(flash), std::end(flash), 0xAA);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f->read(sim::StateFile::kFlashAt, flash, sizeof flash));
    EXPECT_EQ(std::count(std::begin(flash), std::end(flash), 0), 16);
    EXPECT_FALSE(f->write(sim::StateFile::kEepromAt, flash, sizeof flash));
    EXPECT_FALSE(f->modify(sim::StateFile::kEepromAt, 4, [](uint8_t* b) { b[0] ^= 1; }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("changed from outside"), std::string::npos) << err;
    // The write did not grow the file into a hole.
    EXPECT_EQ(fs::file_size(path), 100u);
}

TEST(StateFileAccess, DamagedFileIsKeptAsideAndReported)
{
    struct Case {
        const char* what;
        size_t offset;  // where the damage goes; SIZE_MAX cuts the last byte off
        uint8_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"one byte short", SIZE_MAX, 0, "bytes instead of"},
        {"bad magic", sim::StateFile::kMagicAt, 0x00, "not a card state file"},
        {"other layout", sim::StateFile::kLayoutAt, 0x07, "layout 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simtest::TempStateDir dir;
        const std::string path = dir.path() + "/card-X.state";
        OpenMarked(path).reset();
        // A custom EEPROM image, as a written EDID leaves it.
        OpenMarked(path)->writeU32(sim::StateFile::kEepromAt + 4, 0x12345678);
        std::vector<uint8_t> bytes = FileBytes(path);
        if (c.offset == SIZE_MAX)
            bytes.pop_back();
        else
            bytes[c.offset] = c.value;
        PutBytes(path, bytes);

        testing::internal::CaptureStderr();
        bool initialised = false;
        auto f = OpenMarked(path, &initialised);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(initialised);
        EXPECT_TRUE(f->error().empty()) << f->error();
        EXPECT_EQ(f->readU32(sim::StateFile::kEepromAt + 4), 0u);
        EXPECT_EQ(FileBytes(path + ".damaged"), bytes);
        EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find(path + ".damaged"), std::string::npos) << err;
    }
}

TEST(StateFileAccess, EarlierDamagedCopiesAreNotOverwritten)
{
    simtest::TempStateDir dir;
    const std::string path = dir.path() + "/card-X.state";
    PutBytes(path, {1, 2, 3});
    testing::internal::CaptureStderr();
    OpenMarked(path).reset();
    PutBytes(path, {4, 5});
    OpenMarked(path).reset();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FileBytes(path + ".damaged"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(FileBytes(path + ".damaged.1"), (std::vector<uint8_t>{4, 5}));

    // A sound file is kept as it is.
    bool initialised = true;
    OpenMarked(path)->writeU32(sim::StateFile::kEepromAt, 7);
    EXPECT_EQ(OpenMarked(path, &initialised)->readU32(sim::StateFile::kEepromAt), 7u);
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(fs::exists(path + ".damaged.2"));
}

}  // namespace
