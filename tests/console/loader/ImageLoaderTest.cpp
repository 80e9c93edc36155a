#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/loader/ImageLoader.h"
#include "console/loader/ImagingLender.h"
#include "console/lvds/LvdsMapping.h"
#include "engine/core/GenericThread.h"
#include "engine/core/ScopedPause.h"
#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "engine/records/RecordFormat.h"
#include "engine/save/SaverThread.h"

namespace {

using namespace trv;
using namespace trv::console;
namespace fs = std::filesystem;

// The engine's list, as far as the loader sees it.
class Store final : public SnapshotStore {
public:
    std::unique_ptr<SnapshotDescriptor> NewSnapshot() override
    {
        // At the cap this returns null instead of a descriptor, and the full-list test relies on
        // that.
        return list.size() < kMaxSnapshots ? std::make_unique<SnapshotDescriptor>() : nullptr;
    }
    int AddSnapshot(std::unique_ptr<SnapshotDescriptor> s) override
    {
        // The cap is checked again here, so a descriptor obtained below the cap is still refused
        // once the list has filled.
        if (list.size() >= kMaxSnapshots)
            return -1;
        list.push_back(std::move(s));
        // Returns the index of the new entry, so the first add gives 0.
        return static_cast<int>(list.size()) - 1;
    }
    // Owns every descriptor. Tests read back() to get the one just loaded, and fill the list
    // directly to reach the cap.
    std::vector<std::unique_ptr<SnapshotDescriptor>> list;
};

// Lends the save worker's binding as the console does: the running worker
// held while the loader uses it.
class PausingLender final : public ImagingLender {
public:
    explicit PausingLender(SaverThread& saver) : saver_(saver) {}
    void Borrow(const std::function<void(KV_ImgSource&)>& use) override
    {
        // The pause lasts as long as `use` runs: the worker stays held while the loader works with
        // the imaging source and is released when `pause` leaves scope.
        ScopedPause pause(*saver_.Thread());
        use(saver_.Imaging());
    }

private:
    SaverThread& saver_;
};

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    // If the file cannot be opened, the stream reads nothing and the result is an empty vector.
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // The default open mode truncates, so the file ends up holding exactly these bytes.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture whose every component differs from its neighbours'.
SnapshotDescriptor Picture(int w, int h, bool deep, int colorSpace)
{
    SnapshotDescriptor s;
    s.width = w;
    s.height = h;
    s.deep = deep ? 1 : 0;
    s.bitsPerPixel = deep ? 48 : 24;
    s.colorSpace = colorSpace;
    // Three bytes per pixel at 24 bpp and six at 48 bpp, so a deep 61 x 17 picture holds 1037 x 6
    // = 6222 bytes.
    s.pixels.resize(static_cast<std::size_t>(w) * h * (deep ? 6 : 3));
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = static_cast<uint8_t>((i * 37 + i / 97) & 255);
    return s;
}

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TRV_SIM_STATE_DIR chooses the base folder when it is set, and /tmp is used otherwise.
        dir_ = fs::path(std::getenv("TRV_SIM_STATE_DIR") ? std::getenv("TRV_SIM_STATE_DIR") : "/tmp") / "loader";
        // Files left from an earlier run would make mkfifo fail and would make copy_file throw,
        // because both refuse an existing name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The library formats are read while the running worker is held.
        saver_.Start();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Loads a file; the snapshot when it was added.
    const SnapshotDescriptor* Load(const std::string& path)
    {
        // The counter is passed to the loader, which uses numbers from it for names. An empty name
        // means the file was refused.
        name_ = LoadImageSnapshot(path, store_, lender_, counter_, prompts_);
        // On success the new snapshot is the last entry, because AddSnapshot appends.
        return name_.empty() ? nullptr : store_.list.back().get();
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& p : prompts_.Prompts())
            texts.push_back(p.text);
        // Clearing here means the next call returns only the prompts raised after this one.
        prompts_.Clear();
        return texts;
    }

    fs::path dir_;
    Store store_;
    // gui_ is passed to the saver, and no test in this file drives it.
    ManualGuiDispatcher gui_;
    RecordingUiPrompts prompts_;
    // Members are built in declaration order, so store_, gui_ and prompts_ already exist when the
    // saver receives their addresses, and the saver exists before lender_ binds to it.
    SaverThread saver_{&store_, &gui_, &prompts_};
    PausingLender lender_{saver_};
    // Starting at 1 makes the first successful load LoadImg_1. Each attempt that got a record
    // advances it.
    int32_t counter_ = 1;
    std::string name_;
};

TEST_F(ImageLoaderTest, WritersFilesLoadBackToTheSamePixels)
{
    struct Case {
        int32_t code;
        const char* file;
        bool deep;
        int colorSpace;
    };
    // The extensions are upper case. Only the RAW cases carry a colour space other than 0, and the
    // loaded colour space is expected to equal it.
    const Case cases[] = {
        {RECORD_FORMAT_PPM24, "a.PPM", false, 0}, {RECORD_FORMAT_PPM48, "b.PPM", true, 0},
        {RECORD_FORMAT_PNG24, "c.PNG", false, 0}, {RECORD_FORMAT_PNG48, "d.PNG", true, 0},
        {RECORD_FORMAT_BMP24, "e.BMP", false, 0}, {RECORD_FORMAT_RAW24, "f.RAW", false, 0},
        {RECORD_FORMAT_RAW24, "g.RAW", false, 1}, {RECORD_FORMAT_RAW48, "h.RAW", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const SnapshotDescriptor picture = Picture(61, 17, c.deep, c.colorSpace);
        // The saver writes the file, so each case checks a writer-to-reader round trip with the
        // same dimensions, depth, colour space and bytes.
        ASSERT_TRUE(saver_.SaveSnapshot(picture, c.code, Path(c.file)));
        const SnapshotDescriptor* loaded = Load(Path(c.file));
        ASSERT_NE(loaded, nullptr) << ::testing::PrintToString(Messages());
        EXPECT_EQ(loaded->width, 61);
        EXPECT_EQ(loaded->height, 17);
        EXPECT_EQ(loaded->deep, picture.deep);
        EXPECT_EQ(loaded->bitsPerPixel, picture.bitsPerPixel);
        EXPECT_EQ(loaded->colorSpace, c.colorSpace);
        // A loaded snapshot counts as saved and keeps the path it came from.
        EXPECT_EQ(loaded->saved, 1);
        EXPECT_EQ(loaded->path, Path(c.file));
        // EXPECT_TRUE on the whole vector reports a mismatch without printing every byte.
        EXPECT_TRUE(loaded->pixels == picture.pixels);
    }
    // Across all eight loads, no prompt was raised.
    EXPECT_TRUE(Messages().empty());
}

// Files made by outside programs load as those programs decode them; our own
// JPEG loads as python3-pil decodes it.
TEST_F(ImageLoaderTest, OutsideFilesLoadAsTheirDecodersSeeThem)
{
    // The oracle's "make" step writes the outside files. For each one it also writes a .rgb file
    // of the bytes its decoder produces, which the loop reads as the expected pixels.
    ASSERT_EQ(std::system((std::string(LOADER_PYTHON) + " " + LOADER_ORACLE + " make " + dir_.string()).c_str()), 0);
    const SnapshotDescriptor picture = Picture(64, 48, false, 0);
    ASSERT_TRUE(saver_.SaveSnapshot(picture, RECORD_FORMAT_JPG24, Path("ours.JPG")));
    // The oracle decodes our own JPEG into ours.JPG.rgb, so the JPEG is compared with an outside
    // decoder instead of with the source picture.
    ASSERT_EQ(std::system((std::string(LOADER_PYTHON) + " " + LOADER_ORACLE + " decode " + Path("ours.JPG") + " " +
                           Path("ours.JPG.rgb"))
                              .c_str()),
              0);

    struct Case {
        const char* file;
        bool deep;
        int tolerance;
    };
    // Only the two JPEG files may differ, and then by at most 1 per byte. The three netpbm files
    // must load at 48 bpp, and the rest at 24.
    const Case cases[] = {{"pil8.png", false, 0},       {"pil255.ppm", false, 0},   {"pil24.bmp", false, 0},
                          {"pil.jpg", false, 1},        {"ours.JPG", false, 1},     {"netpbm16.png", true, 0},
                          {"netpbm65535.ppm", true, 0}, {"netpbm1023.ppm", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> expected = ReadAll(Path(std::string(c.file) + ".rgb"));
        const SnapshotDescriptor* loaded = Load(Path(c.file));
        ASSERT_NE(loaded, nullptr) << ::testing::PrintToString(Messages());
        EXPECT_EQ(loaded->deep, c.deep ? 1 : 0);
        EXPECT_EQ(loaded->bitsPerPixel, c.deep ? 48 : 24);
        // Checking the sizes first keeps the loop below inside both vectors.
        ASSERT_EQ(loaded->pixels.size(), expected.size());
        int worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::abs(int{loaded->pixels[i]} - int{expected[i]}));
        EXPECT_LE(worst, c.tolerance);
    }
}

std::vector<uint8_t> RawHeader(uint8_t depth, uint8_t colorSpace, uint32_t w, uint32_t h)
{
    // Layout: one byte of depth, one of colour space and two zero bytes. Width and height follow
    // as four-byte little-endian values, so a width of 2 adds 02 00 00 00.
    std::vector<uint8_t> bytes{depth, colorSpace, 0, 0};
    for (uint32_t v : {w, h})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return bytes;
}

TEST_F(ImageLoaderTest, RefusedFilesShowWhyAndAddNothing)
{
    ASSERT_EQ(std::system((std::string(LOADER_PYTHON) + " " + LOADER_ORACLE + " make " + dir_.string()).c_str()), 0);
    const SnapshotDescriptor picture = Picture(8, 4, false, 0);
    ASSERT_TRUE(saver_.SaveSnapshot(picture, RECORD_FORMAT_PNG24, Path("x.png")));
    // The same PNG bytes under a .jpeg name are refused as unrecognized, so the reader is picked
    // from the name, not from the contents.
    fs::copy_file(Path("x.png"), Path("x.jpeg"));
    // dir.png is a folder, which makes dir.png/noname a path with no extension.
    fs::create_directories(Path("dir.png"));

    auto raw = [&](const std::string& name, std::vector<uint8_t> bytes, std::size_t pixelBytes) {
        // The lambda pads the header with pixelBytes bytes of value 7.
        bytes.resize(bytes.size() + pixelBytes, 7);
        WriteAll(Path(name), bytes);
    };
    raw("depth12.raw", RawHeader(12, 0, 2, 2), 12);
    raw("space3.raw", RawHeader(8, 3, 2, 2), 12);
    // A 4 x 4 picture at 8 bits needs 48 bytes, but only 47 follow the header, so the data read
    // fails.
    raw("cut.raw", RawHeader(8, 0, 4, 4), 47);
    raw("zero.raw", RawHeader(8, 0, 0, 4), 0);
    raw("huge.raw", RawHeader(16, 0, 0x40000000, 0x40000000), 64);  // 6 x w x h wraps 32 bits
    // A width of 32769 with height 1 is refused on size alone, before any pixel data is needed.
    raw("wide.raw", RawHeader(8, 0, 32769, 1), 0);
    // Read as a signed 32-bit value, this width is -1.
    raw("negative.raw", RawHeader(8, 0, 0xFFFFFFFF, 1), 0);
    // Six bytes: depth, colour space, two zero bytes, then only two bytes of width, so reading the
    // width fails.
    WriteAll(Path("short.raw"), {8, 0, 0, 0, 1, 0});
    // A PNG header announcing 40000 x 1 and a PPM one announcing 0 x 5.
    std::vector<uint8_t> png = ReadAll(Path("x.png"));
    // In a PNG, bytes 16 to 19 hold the big-endian IHDR width, and 0x00009C40 is 40000.
    png[16] = 0, png[17] = 0, png[18] = 0x9C, png[19] = 0x40;
    WriteAll(Path("wide.png"), png);
    // A P6 header giving width 0, height 5 and maximum 255, with no pixel data.
    WriteAll(Path("zero.ppm"), {'P', '6', ' ', '0', ' ', '5', ' ', '2', '5', '5', '\n'});

    struct Case {
        const char* file;
        const char* text;
    };
    // palette8.bmp and grey.jpg come from the oracle's make step above.
    const Case cases[] = {
        {"x.jpeg", "Load fileformat was unrecognized"},
        {"dir.png/noname", "Load fileformat was unrecognized"},
        {"missing.png", "Failed to open image file"},
        {"missing.raw", "Failed to open image file"},
        {"palette8.bmp", "Unsupported color depth in BMP"},
        {"grey.jpg", "Unsupported color depth in JPG"},
        {"depth12.raw", "Unsupported color depth in RAW image"},
        {"space3.raw", "Unsupported color space in RAW image"},
        {"cut.raw", "File read error [Image data]"},
        {"short.raw", "File read error [Width]"},
        {"zero.raw", "Unsupported image size in RAW image"},
        {"huge.raw", "Unsupported image size in RAW image"},
        {"wide.raw", "Unsupported image size in RAW image"},
        {"negative.raw", "Unsupported image size in RAW image"},
        {"wide.png", "Failed to determine image attributes."},
        {"zero.ppm", "Failed to determine image attributes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Load(Path(c.file)), nullptr);
        const std::vector<std::string> texts = Messages();
        ASSERT_FALSE(texts.empty());
        // Only the first prompt is compared. A refusal may add further prompts after it.
        EXPECT_EQ(texts.front(), c.text);
    }
    // Sixteen refusals, and not one of them left an entry in the list.
    EXPECT_TRUE(store_.list.empty());
    // Every attempt that got a record used up a number.
    EXPECT_EQ(counter_, 1 + static_cast<int>(std::size(cases)));
}

// The console's file readers name the file and say why it could not be read.
// One table for all of them: a reader that joins gets a kind of its own.
TEST_F(ImageLoaderTest, FileFailuresNameTheFileAndTheReason)
{
    // A named pipe would hold the window until a writer came, a device would
    // be read without end: both are refused at once whatever their names say.
    ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("pipe.raw").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("pipe.csv").c_str(), 0600), 0);
    // Links to /dev/zero under image names: each must be refused without being read.
    fs::create_symlink("/dev/zero", Path("device.raw"));
    fs::create_symlink("/dev/zero", Path("device.jpg"));
    fs::create_directories(Path("folder.bmp"));
    fs::create_directories(Path("folder.csv"));
    // plain is a regular file, so plain/map.csv fails with "Not a directory" and not with "No such
    // file".
    WriteAll(Path("plain"), {1});

    enum class Reader { Image, LvdsMap };
    // Builds the lead line, CRLF, the quoted full path and "is not a regular file.", for example
    // "Failed to open image file\r\n'<dir>/pipe.png' is not a regular file.".
    const auto notRegular = [this](const char* lead, const std::string& name) {
        return std::string(lead) + "\r\n'" + Path(name) + "' is not a regular file.";
    };
    // The first line quotes the path. The second is the system's reason followed by a full stop.
    const auto cannotOpen = [this](const std::string& name, const char* reason) {
        return "Failed to open file '" + Path(name) + "'.\r\n" + reason + ".";
    };
    const struct {
        Reader reader;
        std::string name;
        std::string text;
    } cases[] = {
        {Reader::Image, "pipe.png", notRegular("Failed to open image file", "pipe.png")},
        {Reader::Image, "pipe.raw", notRegular("Failed to open image file", "pipe.raw")},
        {Reader::Image, "pipe", notRegular("Failed to open image file", "pipe")},  // no extension to go by
        {Reader::Image, "device.raw", notRegular("Failed to open image file", "device.raw")},
        {Reader::Image, "device.jpg", notRegular("Failed to open image file", "device.jpg")},
        {Reader::Image, "folder.bmp", notRegular("Failed to open image file", "folder.bmp")},
        {Reader::LvdsMap, "pipe.csv",
         notRegular(("Failed to open file '" + Path("pipe.csv") + "'.").c_str(), "pipe.csv")},
        {Reader::LvdsMap, "folder.csv",
         notRegular(("Failed to open file '" + Path("folder.csv") + "'.").c_str(), "folder.csv")},
        {Reader::LvdsMap, "missing.csv", cannotOpen("missing.csv", "No such file or directory")},
        {Reader::LvdsMap, "plain/map.csv", cannotOpen("plain/map.csv", "Not a directory")},
    };
    // Image refusals must raise exactly one prompt. The LVDS reader instead returns its message
    // text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reader == Reader::Image) {
            EXPECT_EQ(Load(Path(c.name)), nullptr);
            EXPECT_EQ(Messages(), std::vector<std::string>{c.text});
        } else {
            std::string bytes;
            // bytes receives the contents. Here only the returned error text is checked.
            EXPECT_EQ(ReadLvdsMappingFile(Path(c.name), bytes), c.text);
        }
    }
    // No image case added a snapshot.
    EXPECT_TRUE(store_.list.empty());
}

TEST_F(ImageLoaderTest, AnImageOverTheLimitIsTooLargeRatherThanOutOfMemory)
{
    // Headers alone: the size is refused before anything is read.
    const struct {
        const char* file;
        const char* header;
        const char* text;
    } cases[] = {
        {"big24.ppm", "P6\n20000 20000\n255\n",
         "Image too large to load (20000 x 20000 pixels, 24 bpp)\r\n - An image may hold at most 1024 MB of pixels"},
        {"big48.ppm", "P6\n14000 14000\n65535\n",
         "Image too large to load (14000 x 14000 pixels, 48 bpp)\r\n - An image may hold at most 1024 MB of pixels"},
    };
    // 20000 x 20000 x 3 = 1,200,000,000 bytes and 14000 x 14000 x 6 = 1,176,000,000 bytes. Both
    // exceed 1024 MB = 1,073,741,824, so the size is refused from the header alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string header = c.header;
        WriteAll(Path(c.file), std::vector<uint8_t>(header.begin(), header.end()));
        EXPECT_EQ(Load(Path(c.file)), nullptr);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.text});
    }
    // Just under the limit the size is no reason to refuse: this one is cut short.
    const std::string under = "P6\n18918 18918\n255\n";
    // 18918 x 18918 x 3 = 1,073,672,172 bytes is under the limit, while 18919 squared times 3 =
    // 1,073,785,683 is over it. That makes 18918 the largest square accepted at 24 bpp.
    WriteAll(Path("under.ppm"), std::vector<uint8_t>(under.begin(), under.end()));
    // The header is accepted but no pixel data follows, so the load fails on reading the data
    // instead.
    EXPECT_EQ(Load(Path("under.ppm")), nullptr);
    const std::vector<std::string> texts = Messages();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Failed to get 24bpp image data");
}

TEST_F(ImageLoaderTest, NamesCountAttemptsAndAFullListChangesNothing)
{
    const SnapshotDescriptor picture = Picture(5, 3, false, 0);
    // A 5 x 3 RAW24 file, which every load in this test reads.
    ASSERT_TRUE(saver_.SaveSnapshot(picture, RECORD_FORMAT_RAW24, Path("p.RAW")));
    ASSERT_NE(Load(Path("p.RAW")), nullptr);
    // The counter starts at 1, so the first success is named LoadImg_1.
    EXPECT_EQ(name_, "LoadImg_1");
    EXPECT_EQ(Load(Path("p.Raw")), nullptr);  // no such file: a number is used up
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to open image file"});
    // The extension of the name, in any letter case, picks the reader.
    ASSERT_NE(Load(Path("p.RAW")), nullptr);
    // The failed attempt took number 2, so this success is LoadImg_3.
    EXPECT_EQ(name_, "LoadImg_3");

    // Filling the list directly, without AddSnapshot, brings it to the cap.
    while (store_.list.size() < SnapshotStore::kMaxSnapshots)
        store_.list.push_back(std::make_unique<SnapshotDescriptor>());
    // At the cap NewSnapshot returns null, so the load is refused before a record exists.
    EXPECT_EQ(Load(Path("p.RAW")), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{kTooManySnapshotsText});
    // Still 4 after three earlier attempts: the refusal took no number.
    EXPECT_EQ(counter_, 4);
    EXPECT_EQ(store_.list.size(), SnapshotStore::kMaxSnapshots);
}

}  // namespace
