// The image file writers, each file checked by an outside decoder (netpbm,
// libjpeg-turbo's djpeg, pngcheck) or against bytes worked out by hand.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/save/ImageWriters.h"
#include "tests/engine/imaging/ImagingTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {

using imgtest::ReadBytes;
using imgtest::RunTool;
using trv::ImageWriters;

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// 16-bit little-endian components as the numbers a PNM decoder prints.
std::vector<uint16_t> Words(const std::vector<uint8_t>& pixels16)
{
    return imgtest::Samples(pixels16, true);
}

std::vector<uint8_t> RawFile(uint8_t depth, uint8_t colorSpace, int width, int height, const std::vector<uint8_t>& px)
{
    std::vector<uint8_t> bytes = {depth, colorSpace, 0, 0};
    for (int v : {width, height})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    bytes.insert(bytes.end(), px.begin(), px.end());
    return bytes;
}

uint8_t Clamp(double v)
{
    return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

class Writers : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"djpeg", "pngcheck", "pngtopam", "pamfile", "bmptopnm"})
            if (!imgtest::ToolInstalled(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    }

    imgtest::ScratchDir dir;
    ImageWriters writers;
};

struct Shape {
    int width;
    int height;
};

// Every code at 1 x 1, 3 x 2 (a BMP row needs padding) and 640 x 480, RGB and
// YCbCr, each file checked against the buffer it came from.
TEST_F(Writers, EveryFormatCodeWritesWhatAnOutsideDecoderReadsBack)
{
    const Shape shapes[] = {{1, 1}, {3, 2}, {640, 480}};
    const char* extensions[] = {".JPG", ".PPM", ".PPM", ".PNG", ".PNG", ".BMP", ".RAW",
                                ".RAW", ".ASC", ".ASC", ".JPG", ".YUV", ".IYU"};
    const char* spaceNames[] = {"RGB", "YCbCr 4:4:4", "YCbCr 4:2:2"};
    struct Pictures {
        std::vector<uint8_t> smooth, busy8, busy16;
    };
    std::vector<Pictures> pictures;
    for (const Shape& s : shapes)
        pictures.push_back({imgtest::Smooth(s.width, s.height), imgtest::Busy(s.width, s.height, false),
                            imgtest::Busy(s.width, s.height, true)});
    int serial = 0;
    for (int code = 0; code <= 12; ++code) {
        for (std::size_t shape = 0; shape < std::size(shapes); ++shape) {
            const Shape& s = shapes[shape];
            // The colour space reaches the file only in the own formats and the YCbCr writers.
            const uint8_t lastSpace = code < 6 ? 0 : 2;
            for (uint8_t cs = 0; cs <= lastSpace; ++cs) {
                SCOPED_TRACE("code " + std::to_string(code) + ", " + std::to_string(s.width) + "x" +
                             std::to_string(s.height) + ", colour space " + std::to_string(cs));
                const bool lossy = code == 0 || code == 10;
                const std::vector<uint8_t>& px8 = lossy ? pictures[shape].smooth : pictures[shape].busy8;
                const std::vector<uint8_t>& px16 = pictures[shape].busy16;
                const std::string name = dir.File("frame" + std::to_string(++serial));
                ASSERT_TRUE(writers.WriteFormat(code, name, cs, px16.data(), px8.data(), s.width, s.height));
                const std::string path = name + extensions[code];
                const std::vector<uint8_t> file = ReadBytes(path);
                const std::string dims = std::to_string(s.width) + " by " + std::to_string(s.height);
                const std::size_t pixels = static_cast<std::size_t>(s.width) * s.height;

                switch (code) {
                    case 0: {
                        const imgtest::Pnm d = imgtest::ParsePnm(RunTool("djpeg -pnm " + path).out);
                        ASSERT_EQ(d.channels, 3);
                        EXPECT_EQ(d.width, s.width);
                        EXPECT_EQ(d.height, s.height);
                        if (pixels > 100) {
                            EXPECT_GE(imgtest::Psnr(d.samples, imgtest::Samples(px8, false)), 40.0);
                        }
                        break;
                    }
                    case 10: {
                        // The stored samples are (Y, Cb, Cr); a JFIF decoder turns them into RGB.
                        const imgtest::Pnm d = imgtest::ParsePnm(RunTool("djpeg -pnm " + path).out);
                        ASSERT_EQ(d.channels, 3);
                        ASSERT_EQ(d.samples.size(), px8.size());
                        int worst = 0;
                        for (std::size_t i = 0; i < px8.size(); i += 3) {
                            const double cr = px8[i] - 128.0, y = px8[i + 1], cb = px8[i + 2] - 128.0;
                            const uint8_t rgb[3] = {Clamp(y + 1.402 * cr), Clamp(y - 0.344136 * cb - 0.714136 * cr),
                                                    Clamp(y + 1.772 * cb)};
                            for (int c = 0; c < 3; ++c)
                                worst = std::max(worst, std::abs(int{d.samples[i + c]} - int{rgb[c]}));
                        }
                        if (pixels > 100) {
                            EXPECT_LE(worst, 4);
                        }
                        break;
                    }
                    case 1:
                    case 2: {
                        const bool deep = code == 2;
                        EXPECT_EQ(RunTool("pamfile " + path).out,
                                  path + ":\tPPM raw, " + dims + "  maxval " + (deep ? "65535" : "255") + "\n");
                        const imgtest::Pnm d = imgtest::ParsePnm(Text(file));
                        EXPECT_EQ(d.samples, deep ? Words(px16) : imgtest::Samples(px8, false));
                        break;
                    }
                    case 3:
                    case 4: {
                        const bool deep = code == 4;
                        EXPECT_EQ(RunTool("pngcheck " + path).status, 0) << RunTool("pngcheck " + path).out;
                        const imgtest::Pnm d = imgtest::ParsePnm(RunTool("pngtopam " + path).out);
                        EXPECT_EQ(d.maxValue, deep ? 65535 : 255);
                        EXPECT_EQ(d.samples, deep ? Words(px16) : imgtest::Samples(px8, false));
                        break;
                    }
                    case 5: {
                        const imgtest::Pnm d = imgtest::ParsePnm(RunTool("bmptopnm " + path).out);
                        EXPECT_EQ(d.samples, imgtest::Samples(px8, false));
                        const std::size_t stride = (static_cast<std::size_t>(s.width) * 3 + 3) / 4 * 4;
                        EXPECT_EQ(file.size(), 54 + stride * s.height);
                        break;
                    }
                    case 6:
                    case 7:
                        EXPECT_EQ(file, RawFile(code == 7 ? 16 : 8, cs, s.width, s.height, code == 7 ? px16 : px8));
                        break;
                    case 8:
                    case 9:
                        EXPECT_EQ(Text(file), imgtest::AscDump(spaceNames[cs], code == 9 ? px16 : px8, s.width,
                                                               s.height, code == 9));
                        break;
                    case 11: {
                        std::vector<uint8_t> uyvy;
                        if (cs != 0)
                            for (std::size_t i = 0; i < pixels; ++i) {
                                const uint8_t* p = &px8[i * 3];
                                if (i % 2 == 0)
                                    uyvy.insert(uyvy.end(), {p[2], p[1]});
                                else
                                    uyvy.insert(uyvy.end(), {px8[i * 3 - 3], p[1]});
                            }
                        EXPECT_EQ(file, uyvy);
                        break;
                    }
                    case 12: {
                        std::vector<uint8_t> iyu2;
                        if (cs != 0)
                            for (std::size_t i = 0; i < pixels; ++i)
                                iyu2.insert(iyu2.end(), {px8[i * 3 + 2], px8[i * 3 + 1], px8[i * 3]});
                        EXPECT_EQ(file, iyu2);
                        break;
                    }
                }
            }
        }
    }
}

TEST_F(Writers, OwnFormatsMatchTheirWorkedExamples)
{
    const std::vector<uint8_t> twoPixels = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
    const std::vector<uint8_t> twoPixels16 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    ASSERT_TRUE(writers.SaveAsRAW(dir.File("r8"), 0, nullptr, twoPixels.data(), 2, 1));
    EXPECT_EQ(ReadBytes(dir.File("r8.RAW")),
              (std::vector<uint8_t>{8, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
    ASSERT_TRUE(writers.SaveAsRAW(dir.File("r16"), 0, twoPixels16.data(), nullptr, 2, 1));
    const std::vector<uint8_t> raw16 = ReadBytes(dir.File("r16.RAW"));
    EXPECT_EQ(raw16.size(), 24u);
    EXPECT_EQ(raw16[0], 0x10);
    EXPECT_EQ(raw16[1], 0x00);

    ASSERT_TRUE(writers.SaveAsASC(dir.File("a"), 0, nullptr, twoPixels.data(), 2, 1));
    EXPECT_EQ(Text(ReadBytes(dir.File("a.ASC"))), "Colorspace: RGB\r\n  Line 0:\r\n  0x12,0x34,0x56 0xab,0xcd,0xef ");
    ASSERT_TRUE(writers.SaveAsASC(dir.File("h0"), 1, nullptr, twoPixels.data(), 2, 0));
    EXPECT_EQ(Text(ReadBytes(dir.File("h0.ASC"))), "Colorspace: YCbCr 4:4:4");
    ASSERT_TRUE(writers.SaveAsASC(dir.File("cs7"), 7, nullptr, twoPixels.data(), 2, 1));
    EXPECT_EQ(Text(ReadBytes(dir.File("cs7.ASC"))),
              "Colorspace: Invalid\r\n  Line 0:\r\n  0x12,0x34,0x56 0xab,0xcd,0xef ");
    ASSERT_TRUE(writers.SaveAsASC(dir.File("d"), 2, twoPixels16.data(), nullptr, 2, 1));
    EXPECT_EQ(Text(ReadBytes(dir.File("d.ASC"))),
              "Colorspace: YCbCr 4:2:2\r\n  Line 0:\r\n  0x0201,0x0403,0x0605 0x0807,0x0a09,0x0c0b ");
    // A line of exactly 8 pixels ends with a space and a line break before the next line.
    const std::vector<uint8_t> eight(8 * 2 * 3, 0x0f);
    ASSERT_TRUE(writers.SaveAsASC(dir.File("e"), 0, nullptr, eight.data(), 8, 2));
    const std::string group = "0x0f,0x0f,0x0f ";
    std::string eightGroups;
    for (int i = 0; i < 8; ++i)
        eightGroups += group;
    EXPECT_EQ(Text(ReadBytes(dir.File("e.ASC"))), "Colorspace: RGB\r\n  Line 0:\r\n  " + eightGroups +
                                                      "\r\n  \r\n  Line 1:\r\n  " + eightGroups + "\r\n  ");

    // 2 x 2 YCbCr as UYVY: per pixel pair Cb0, Y0, Cr0, Y1. An odd last pixel gives Cb, Y.
    const std::vector<uint8_t> crycb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(writers.SaveAsYUV(dir.File("y"), 1, crycb.data(), 2, 2));
    EXPECT_EQ(ReadBytes(dir.File("y.YUV")), (std::vector<uint8_t>{3, 2, 1, 5, 9, 8, 7, 11}));
    ASSERT_TRUE(writers.SaveAsYUV(dir.File("odd"), 2, crycb.data(), 3, 1));
    EXPECT_EQ(ReadBytes(dir.File("odd.YUV")), (std::vector<uint8_t>{3, 2, 1, 5, 9, 8}));
    ASSERT_TRUE(writers.SaveAsIYU(dir.File("i"), 2, crycb.data(), 2, 2));
    EXPECT_EQ(ReadBytes(dir.File("i.IYU")), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // RGB pixels give empty UYVY and IYU2 files; PNG and PPM without pixels give an empty file too.
    ASSERT_TRUE(writers.SaveAsYUV(dir.File("rgb"), 0, crycb.data(), 2, 2));
    ASSERT_TRUE(writers.SaveAsIYU(dir.File("rgb"), 0, crycb.data(), 2, 2));
    ASSERT_TRUE(writers.SaveAsPNG(dir.File("none"), nullptr, nullptr, 2, 2));
    for (const char* f : {"rgb.YUV", "rgb.IYU", "none.PNG"}) {
        EXPECT_TRUE(imgtest::FileExists(dir.File(f))) << f;
        EXPECT_TRUE(ReadBytes(dir.File(f)).empty()) << f;
    }
}

TEST_F(Writers, TheFormatsExtensionIsAppendedWhenTheNameHasAnother)
{
    const struct {
        std::string name;
        std::string_view extension;
        std::string expected;
    } rows[] = {
        {"a.jpeg", ".JPG", "a.jpeg.JPG"},     {"b.JPG", ".JPG", "b.JPG"},
        {"c.Png", ".PNG", "c.Png"},           {"img_17_x", ".PNG", "img_17_x.PNG"},
        {"img_17.png", ".PNG", "img_17.png"}, {"rec.v2/frame", ".RAW", "rec.v2/frame.RAW"},
        {"frame.", ".BMP", "frame..BMP"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ImageWriters::WithExtension(r.name, r.extension), r.expected) << r.name;

    const std::vector<uint8_t> px(3, 7);
    ASSERT_TRUE(writers.SaveAsJPG(dir.File("a.jpeg"), px.data(), 1, 1));
    EXPECT_TRUE(imgtest::FileExists(dir.File("a.jpeg.JPG")));
    ASSERT_TRUE(writers.SaveAsJPG(dir.File("b.JPG"), px.data(), 1, 1));
    EXPECT_TRUE(imgtest::FileExists(dir.File("b.JPG")));
    EXPECT_FALSE(imgtest::FileExists(dir.File("b.JPG.JPG")));
}

TEST_F(Writers, QualityAndLevelComeFromTheCallbacksClamped)
{
    EXPECT_EQ(writers.GetJpgQuality(), 95);
    EXPECT_EQ(writers.GetPngLevel(), 9);

    const std::vector<uint8_t> px = imgtest::Smooth(64, 64);
    auto jpeg = [&](int quality, const std::string& name) {
        writers.jpegQualityCallback = [quality] { return quality; };
        EXPECT_TRUE(writers.SaveAsJPG(dir.File(name), px.data(), 64, 64));
        return ReadBytes(dir.File(name + ".JPG"));
    };
    EXPECT_EQ(jpeg(500, "q500"), jpeg(100, "q100"));
    EXPECT_EQ(jpeg(-4, "qneg"), jpeg(1, "q1"));
    EXPECT_NE(jpeg(1, "q1b"), jpeg(100, "q100b"));

    auto png = [&](int level, const std::string& name) {
        writers.pngLevelCallback = [level] { return level; };
        EXPECT_TRUE(writers.SaveAsPNG(dir.File(name), nullptr, px.data(), 64, 64));
        return ReadBytes(dir.File(name + ".PNG"));
    };
    EXPECT_EQ(png(12, "l12"), png(9, "l9"));
    EXPECT_EQ(png(-3, "lneg"), png(0, "l0"));
    EXPECT_LT(png(9, "l9b").size(), png(0, "l0b").size());
}

// A writer that cannot finish its file gives false, names the cause and
// leaves no partial file behind, nor its temporary; a file of the same name
// keeps what it had.
TEST_F(Writers, FailedWritesGiveFalseAndLeaveNoFile)
{
    const std::vector<uint8_t> px8 = imgtest::Busy(640, 480, false);
    const std::vector<uint8_t> px16 = imgtest::Busy(640, 480, true);

    const std::string missing = dir.File("gone") + "/frame";
    for (int code = 0; code <= 12; ++code) {
        EXPECT_FALSE(writers.WriteFormat(code, missing, 1, px16.data(), px8.data(), 640, 480)) << code;
        EXPECT_EQ(writers.LastWriteError(), trv::IMG_ERR_FILE_OPEN) << code;
        // The name that could not be made is the temporary's.
        EXPECT_EQ(writers.LastNameRefusal(), ImageWriters::NameRefusal::Temporary) << code;
        EXPECT_EQ(writers.LastWriteTemporary().rfind(dir.File("gone") + "/.frame", 0), 0u)
            << writers.LastWriteTemporary();
    }

    // A file-size limit cuts every write short (SIGXFSZ ignored, so write fails with EFBIG).
    const int status = testsupport::InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int code = 0; code <= 12; ++code) {
            const std::string name = dir.File("limited" + std::to_string(code));
            if (writers.WriteFormat(code, name, 1, px16.data(), px8.data(), 640, 480))
                return 10 + code;
            if (writers.LastWriteError() != trv::IMG_ERR_FILE_WRITE ||
                writers.LastNameRefusal() != ImageWriters::NameRefusal::None)
                return 30 + code;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                if (entry.path().filename().string().find("limited") != std::string::npos)
                    return 50 + code;
        }
        const std::string kept = dir.File("kept.RAW");
        imgtest::WriteBytes(kept, {'o', 'l', 'd'});
        if (writers.SaveAsRAW(kept, 0, nullptr, px8.data(), 640, 480) || Text(ReadBytes(kept)) != "old")
            return 70;
        return 0;
    });
    EXPECT_EQ(status, 0) << "10+: reported success, 30+: wrong code, 50+: file left (code = status - 50), "
                            "70: the file of the same name lost";

    // Negative sizes are refused before anything is created.
    EXPECT_FALSE(writers.SaveAsBMP(dir.File("neg"), px8.data(), -1, 2));
    EXPECT_EQ(writers.LastWriteError(), trv::IMG_ERR_BAD_PARAM);
    EXPECT_FALSE(imgtest::FileExists(dir.File("neg.BMP")));
}

TEST_F(Writers, AYCbCrJpegTooLargeForMemoryGivesFalseWithTheMemoryCode)
{
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_FALSE(writers.SaveAsJPGFromYCbCr(dir.File("huge"), pixel, INT32_MAX, INT32_MAX));
    EXPECT_EQ(writers.LastWriteError(), trv::IMG_ERR_MEMORY);
    EXPECT_FALSE(imgtest::FileExists(dir.File("huge.JPG")));
}

}  // namespace
