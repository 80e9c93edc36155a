// The read side of the imaging binding, as the image loader calls it: files
// made by outside encoders, files cut short or damaged, and headers that ask
// for more memory than an image may take.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/imaging/KV_ImgSource.h"
#include "tests/engine/imaging/ImagingTestSupport.h"

namespace {

using imgtest::ReadBytes;
using imgtest::RunTool;
using imgtest::WriteBytes;
using trv::KV_ImgSource;

enum class Format { Png, Pnm, Bmp, Jpg };

struct Loaded {
    bool dimsOk = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    std::optional<std::vector<uint8_t>> pixels;
    int32_t error = 0;
};

// The loader's sequence: open, dimensions, back to the start, read, close.
Loaded Load(KV_ImgSource& img, Format format, const std::string& path, int32_t bitsPerPixel = 24)
{
    Loaded r;
    std::unique_ptr<trv::ImgSrc> src = img.OpenFileSource(path);
    if (!src) {
        r.error = img.GetLastError();
        return r;
    }
    using DimsFn = bool (KV_ImgSource::*)(trv::ImgSrc*, int32_t&, int32_t&, int32_t&);
    using ReadFn = std::optional<std::vector<uint8_t>> (KV_ImgSource::*)(trv::ImgSrc*, int32_t&, int32_t&, int32_t);
    const DimsFn dims[] = {&KV_ImgSource::GetPNGDims, &KV_ImgSource::GetPNMDims, &KV_ImgSource::GetBMPDims,
                           &KV_ImgSource::GetJPGDims};
    const ReadFn reads[] = {&KV_ImgSource::ReadPNG, &KV_ImgSource::ReadPNM, &KV_ImgSource::ReadBMP,
                            &KV_ImgSource::ReadJPG};
    const auto i = static_cast<std::size_t>(format);
    r.dimsOk = (img.*dims[i])(src.get(), r.width, r.height, r.depth);
    if (r.dimsOk && img.Seek(src.get(), 0)) {
        int32_t w = 0, h = 0;
        r.pixels = (img.*reads[i])(src.get(), w, h, bitsPerPixel);
        if (r.pixels) {
            EXPECT_EQ(w, r.width);
            EXPECT_EQ(h, r.height);
        }
    }
    if (!r.pixels)
        r.error = img.GetLastError();
    img.CloseSource(std::move(src));
    return r;
}

std::vector<uint8_t> PnmFile(const char* kind, int width, int height, int maxValue, const std::vector<uint8_t>& data)
{
    const std::string header = std::string(kind) + "\n# made by hand\n" + std::to_string(width) + " " +
                               std::to_string(height) + "\n" + std::to_string(maxValue) + "\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// 16-bit little-endian buffer samples as big-endian PNM bytes.
std::vector<uint8_t> BigEndian(const std::vector<uint8_t>& littleEndian)
{
    std::vector<uint8_t> out(littleEndian.size());
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        out[i] = littleEndian[i + 1];
        out[i + 1] = littleEndian[i];
    }
    return out;
}

class ImgReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pnmtopng", "ppmtobmp", "cjpeg", "djpeg"})
            if (!imgtest::ToolInstalled(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    }

    // Writes bytes to a scratch file and runs "tool args file > out".
    std::string Convert(const std::vector<uint8_t>& input, const std::string& tool, const std::string& out)
    {
        const std::string in = dir.File("in-" + out);
        WriteBytes(in, input);
        const std::string outPath = dir.File(out);
        EXPECT_EQ(RunTool(tool + " " + in + " > " + outPath).status, 0) << tool;
        return outPath;
    }

    std::vector<uint8_t> JpegClaiming(const std::string& options, uint8_t marker, uint16_t side);
    // Reads a file that claims side x side pixels it does not hold: refused
    // with code, having raised the peak memory by less than limitKiB.
    void ExpectClaimRefused(Format format, const std::vector<uint8_t>& file, int32_t side, int32_t code, long limitKiB);

    imgtest::ScratchDir dir;
    KV_ImgSource img;
};

TEST_F(ImgReaders, ReadFilesOfOutsideEncodersAsRgbRows)
{
    const std::vector<uint8_t> busy = imgtest::Busy(7, 5, false);
    const std::vector<uint8_t> busy16 = imgtest::Busy(7, 5, true);
    const std::vector<uint8_t> ppm = PnmFile("P6", 7, 5, 255, busy);

    struct Case {
        const char* what;
        Format format;
        std::string path;
        int32_t bitsPerPixel;
        int32_t depth;
        std::vector<uint8_t> expected;
    };
    std::vector<Case> cases = {
        {"PNG 8", Format::Png, Convert(ppm, "pnmtopng", "a.png"), 24, 8, busy},
        {"PNG interlaced", Format::Png, Convert(ppm, "pnmtopng -interlace", "b.png"), 24, 8, busy},
        {"PNG 16", Format::Png, Convert(PnmFile("P6", 7, 5, 65535, BigEndian(busy16)), "pnmtopng", "c.png"), 48, 16,
         busy16},
        {"BMP 24", Format::Bmp, Convert(ppm, "ppmtobmp -bpp=24", "d.bmp"), 24, 24, busy},
        {"PPM 8", Format::Pnm, Convert(ppm, "cat", "e.ppm"), 24, 255, busy},
        {"PPM 16", Format::Pnm, Convert(PnmFile("P6", 7, 5, 65535, BigEndian(busy16)), "cat", "f.ppm"), 48, 65535,
         busy16},
    };

    // Grey, palette and alpha PNGs come as RGB.
    std::vector<uint8_t> grey(256);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>(i * 97);
    std::vector<uint8_t> greyRgb;
    for (uint8_t g : grey)
        greyRgb.insert(greyRgb.end(), {g, g, g});
    cases.push_back(
        {"PNG grey", Format::Png, Convert(PnmFile("P5", 16, 16, 255, grey), "pnmtopng", "g.png"), 24, 8, greyRgb});
    const std::vector<uint8_t> fourColours = {10, 20, 30, 200, 100, 0, 10, 20, 30, 0, 0, 255, 200, 100, 0, 1, 2, 3};
    cases.push_back({"PNG palette", Format::Png, Convert(PnmFile("P6", 3, 2, 255, fourColours), "pnmtopng", "h.png"),
                     24, 2, fourColours});
    WriteBytes(dir.File("mask.pgm"), PnmFile("P5", 7, 5, 255, std::vector<uint8_t>(35, 128)));
    cases.push_back(
        {"PNG alpha", Format::Png, Convert(ppm, "pnmtopng -alpha=" + dir.File("mask.pgm"), "i.png"), 24, 8, busy});

    // A grey PGM, and a largest value of 1023 kept as stored in 16 bits.
    cases.push_back({"PGM", Format::Pnm, Convert(PnmFile("P5", 16, 16, 255, grey), "cat", "j.pgm"), 24, 255, greyRgb});
    const std::vector<uint8_t> tenBit = {0x03, 0xff, 0x00, 0x01, 0x02, 0x00};  // 1023, 1, 512 big-endian
    cases.push_back({"PPM 1023",
                     Format::Pnm,
                     Convert(PnmFile("P6", 1, 1, 1023, tenBit), "cat", "k.ppm"),
                     48,
                     1023,
                     {0xff, 0x03, 0x01, 0x00, 0x00, 0x02}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = Load(img, c.format, c.path, c.bitsPerPixel);
        ASSERT_TRUE(r.pixels.has_value()) << KV_ImgSource::ErrorText(r.error);
        EXPECT_EQ(r.depth, c.depth);
        EXPECT_EQ(*r.pixels, c.expected);
    }
}

TEST_F(ImgReaders, JpegDecodesAsTheOutsideDecoderDoes)
{
    const std::vector<uint8_t> smooth = imgtest::Smooth(64, 48);
    const std::string jpg = Convert(PnmFile("P6", 64, 48, 255, smooth), "cjpeg -quality 90", "a.jpg");
    const imgtest::Pnm reference = imgtest::ParsePnm(RunTool("djpeg -pnm " + jpg).out);
    ASSERT_EQ(reference.channels, 3);

    const Loaded r = Load(img, Format::Jpg, jpg);
    ASSERT_TRUE(r.pixels.has_value()) << KV_ImgSource::ErrorText(r.error);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 48);
    EXPECT_EQ(r.depth, 24);
    EXPECT_EQ(imgtest::Samples(*r.pixels, false), reference.samples);

    // A grey JPEG reports 8 bits per pixel, which the loader refuses.
    const std::string greyJpg = Convert(PnmFile("P5", 4, 3, 255, std::vector<uint8_t>(12, 99)), "cjpeg", "g.jpg");
    EXPECT_EQ(Load(img, Format::Jpg, greyJpg).depth, 8);
}

TEST_F(ImgReaders, ImagesOfManyMegabytesGrowRowByRowToTheWholePicture)
{
    // 1500 x 1000 pixels: the rows outgrow the first room and come whole.
    const std::vector<uint8_t> busy = imgtest::Busy(1500, 1000, false);
    const std::vector<uint8_t> ppm = PnmFile("P6", 1500, 1000, 255, busy);
    for (const char* options : {"", "-interlace"}) {
        SCOPED_TRACE(options);
        const Loaded r = Load(img, Format::Png, Convert(ppm, std::string("pnmtopng ") + options, "big.png"));
        ASSERT_TRUE(r.pixels.has_value()) << KV_ImgSource::ErrorText(r.error);
        EXPECT_TRUE(*r.pixels == busy);
    }
    for (const char* options : {"", "-progressive"}) {
        SCOPED_TRACE(options);
        const std::string jpg = Convert(ppm, std::string("cjpeg ") + options, "big.jpg");
        const imgtest::Pnm reference = imgtest::ParsePnm(RunTool("djpeg -pnm " + jpg).out);
        const Loaded r = Load(img, Format::Jpg, jpg);
        ASSERT_TRUE(r.pixels.has_value()) << KV_ImgSource::ErrorText(r.error);
        EXPECT_TRUE(imgtest::Samples(*r.pixels, false) == reference.samples);
    }
}

TEST_F(ImgReaders, PaletteBmpReportsItsDepthAndIsNotReadAs24Bits)
{
    const std::vector<uint8_t> fourColours = {10, 20, 30, 200, 100, 0, 10, 20, 30, 0, 0, 255, 200, 100, 0, 1, 2, 3};
    const std::string bmp = Convert(PnmFile("P6", 3, 2, 255, fourColours), "ppmtobmp -bpp=8", "p.bmp");
    const Loaded r = Load(img, Format::Bmp, bmp);
    EXPECT_TRUE(r.dimsOk);
    EXPECT_EQ(r.depth, 8);
    EXPECT_FALSE(r.pixels.has_value());
    EXPECT_EQ(r.error, trv::IMG_ERR_BAD_BMP);
}

TEST_F(ImgReaders, TruncatedAndCorruptFilesGiveTheirCodes)
{
    const std::vector<uint8_t> busy = imgtest::Busy(40, 30, false);
    const std::vector<uint8_t> ppm = PnmFile("P6", 40, 30, 255, busy);
    struct Kind {
        Format format;
        std::vector<uint8_t> file;
        int32_t code;
    };
    const Kind kinds[] = {
        {Format::Png, ReadBytes(Convert(ppm, "pnmtopng", "a.png")), trv::IMG_ERR_BAD_PNG},
        {Format::Jpg, ReadBytes(Convert(ppm, "cjpeg", "a.jpg")), trv::IMG_ERR_BAD_JPG},
        {Format::Pnm, ppm, trv::IMG_ERR_BAD_PNM},
        {Format::Bmp, ReadBytes(Convert(ppm, "ppmtobmp -bpp=24", "a.bmp")), trv::IMG_ERR_BAD_BMP},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.format));
        ASSERT_GT(k.file.size(), 200u);
        ASSERT_TRUE(Load(img, k.format,
                         [&] {
                             WriteBytes(dir.File("whole"), k.file);
                             return dir.File("whole");
                         }())
                        .pixels.has_value());

        const struct {
            const char* what;
            std::vector<uint8_t> bytes;
        } damaged[] = {
            {"cut in the pixels", std::vector<uint8_t>(k.file.begin(), k.file.begin() + k.file.size() * 2 / 3)},
            {"cut in the header", std::vector<uint8_t>(k.file.begin(), k.file.begin() + 9)},
            {"empty", {}},
            {"another format", PnmFile("P4", 1, 1, 1, {0})},
        };
        for (const auto& d : damaged) {
            SCOPED_TRACE(d.what);
            WriteBytes(dir.File("damaged"), d.bytes);
            const Loaded r = Load(img, k.format, dir.File("damaged"));
            EXPECT_FALSE(r.pixels.has_value());
            EXPECT_EQ(r.error, k.code);
        }
    }

    // A JPEG whose entropy-coded data is overwritten decodes with errors and is refused.
    std::vector<uint8_t> jpg = kinds[1].file;
    for (std::size_t i = jpg.size() / 2; i < jpg.size() / 2 + 40; ++i)
        jpg[i] = 0xff;
    WriteBytes(dir.File("corrupt.jpg"), jpg);
    EXPECT_EQ(Load(img, Format::Jpg, dir.File("corrupt.jpg")).error, trv::IMG_ERR_BAD_JPG);

    // A PNG with a broken checksum in its image data.
    std::vector<uint8_t> png = kinds[0].file;
    png[png.size() - 20] ^= 0x5a;
    WriteBytes(dir.File("corrupt.png"), png);
    EXPECT_EQ(Load(img, Format::Png, dir.File("corrupt.png")).error, trv::IMG_ERR_BAD_PNG);

    const Loaded missing = Load(img, Format::Png, dir.File("no such file.png"));
    EXPECT_FALSE(missing.dimsOk);
    EXPECT_EQ(missing.error, trv::IMG_ERR_FILE_OPEN);
    // What is not a regular file does not open: a folder, a named pipe
    // (which would wait for a writer for good), a device (which never ends).
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    for (const std::string& path : {dir.Path().string(), dir.File("pipe"), std::string("/dev/zero")}) {
        const Loaded r = Load(img, Format::Pnm, path);
        EXPECT_FALSE(r.dimsOk) << path;
        EXPECT_EQ(r.error, trv::IMG_ERR_FILE_OPEN) << path;
    }
}

void Put32BE(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The 54-byte header of a bottom-up 24-bit BMP, written by hand.
std::vector<uint8_t> BmpHeader(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = static_cast<uint8_t>(width);
    bmp[19] = static_cast<uint8_t>(width >> 8);
    bmp[22] = static_cast<uint8_t>(height);
    bmp[23] = static_cast<uint8_t>(height >> 8);
    bmp[26] = 1;
    bmp[28] = 24;
    return bmp;
}

// A PNG signature and IHDR of a truecolour (colour type 2) or grey (0) image,
// then an IDAT chunk that claims idatLength bytes and holds the given ones.
std::vector<uint8_t> PngClaiming(uint32_t side, uint8_t bitDepth, uint8_t colourType, uint8_t interlace,
                                 uint32_t idatLength, const std::vector<uint8_t>& idatBytes)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(16 + 13 + 4);
    Put32BE(png, 16, side);
    Put32BE(png, 20, side);
    png[24] = bitDepth;
    png[25] = colourType;
    png[28] = interlace;
    Put32BE(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    const std::size_t idat = png.size();
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    Put32BE(png, idat, idatLength);
    png.insert(png.end(), idatBytes.begin(), idatBytes.end());
    return png;
}

// An outside encoder's 2 x 2 JPEG with its frame header (marker 0xc0
// baseline, 0xc2 progressive) patched to side x side.
std::vector<uint8_t> ImgReaders::JpegClaiming(const std::string& options, uint8_t marker, uint16_t side)
{
    const std::vector<uint8_t> tiny = PnmFile("P6", 2, 2, 255, std::vector<uint8_t>(12, 50));
    std::vector<uint8_t> jpg = ReadBytes(Convert(tiny, "cjpeg " + options, "small.jpg"));
    for (std::size_t i = 0; i + 8 < jpg.size(); ++i)
        if (jpg[i] == 0xff && jpg[i + 1] == marker) {
            jpg[i + 5] = jpg[i + 7] = static_cast<uint8_t>(side >> 8);
            jpg[i + 6] = jpg[i + 8] = static_cast<uint8_t>(side);
            break;
        }
    return jpg;
}

TEST_F(ImgReaders, HeadersOfImagesOverOneGibibyteAreRefusedBeforeAllocating)
{
    // PNG: a valid IHDR of 100000 x 100000 truecolour pixels, an empty IDAT.
    std::vector<uint8_t> png = PngClaiming(100000, 8, 2, 0, 0, {0, 0, 0, 0});
    Put32BE(png, png.size() - 4, static_cast<uint32_t>(crc32(0, png.data() + png.size() - 8, 4)));

    // JPEG: outside files with their frame header patched to a larger size.
    // A progressive one of 15000 x 15000 fits the limit as pixels, but not
    // with the coefficients the decoder keeps.
    const struct {
        Format format;
        std::vector<uint8_t> file;
        int32_t side;
        int32_t bitsPerPixel;
    } cases[] = {
        {Format::Png, png, 100000, 48},
        {Format::Jpg, JpegClaiming("", 0xc0, 65000), 65000, 24},
        {Format::Jpg, JpegClaiming("-progressive -sample 1x1", 0xc2, 15000), 15000, 24},
        {Format::Bmp, BmpHeader(30000, 30000), 30000, 24},
        {Format::Pnm, PnmFile("P6", 40000, 40000, 255, {}), 40000, 24},
        {Format::Pnm, PnmFile("P6", 2147483647, 1, 65535, {}), 2147483647, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        WriteBytes(dir.File("huge"), c.file);
        const Loaded r = Load(img, c.format, dir.File("huge"), c.bitsPerPixel);
        EXPECT_TRUE(r.dimsOk);
        EXPECT_EQ(r.width, c.side);
        EXPECT_FALSE(r.pixels.has_value());
        EXPECT_EQ(r.error, trv::IMG_ERR_MEMORY);
    }
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ImgReaders::ExpectClaimRefused(Format format, const std::vector<uint8_t>& file, int32_t side, int32_t code,
                                    long limitKiB)
{
    WriteBytes(dir.File("claims"), file);
    const long before = PeakResidentKiB();
    const Loaded r = Load(img, format, dir.File("claims"));
    EXPECT_TRUE(r.dimsOk);
    EXPECT_EQ(r.width, side);
    EXPECT_FALSE(r.pixels.has_value());
    EXPECT_EQ(r.error, code);
    EXPECT_LT(PeakResidentKiB() - before, limitKiB);
}

TEST_F(ImgReaders, HeadersThatClaimMoreRowsThanTheFileHoldsFailWithoutTakingTheMemory)
{
    // 16000 x 16000 at 24 bits is under the limit (768 MB) but the files end
    // after a row or two: they are cut short, and the reader must say so
    // before it fills 768 MB with zeros.
    std::vector<uint8_t> bmp = BmpHeader(16000, 16000);
    bmp.resize(bmp.size() + 48000);
    const struct {
        Format format;
        std::vector<uint8_t> file;
        int32_t code;
    } cases[] = {
        {Format::Bmp, bmp, trv::IMG_ERR_BAD_BMP},
        {Format::Pnm, PnmFile("P6", 16000, 16000, 255, std::vector<uint8_t>(96000, 7)), trv::IMG_ERR_BAD_PNM},
        {Format::Pnm, PnmFile("P5", 16000, 16000, 65535, std::vector<uint8_t>(32000, 7)), trv::IMG_ERR_BAD_PNM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        ExpectClaimRefused(c.format, c.file, 16000, c.code, 256 * 1024);
    }
}

TEST_F(ImgReaders, TinyCompressedFilesThatClaimAHugeImageFailWithoutTakingItsMemory)
{
    // 18000 x 18000 at 24 bits is under the limit (972 MB), but these files
    // of a few hundred bytes end at once: the pixels grow only with the rows
    // decoded, and a progressive JPEG is refused at the first missing byte
    // instead of having its coefficients filled in with zeros.
    std::vector<uint8_t> rows(4096);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 31);
    std::vector<uint8_t> deflated(compressBound(rows.size()));
    uLongf size = deflated.size();
    ASSERT_EQ(compress(deflated.data(), &size, rows.data(), rows.size()), Z_OK);
    deflated.resize(21);  // the start of the stream: 62 bytes in all
    const struct {
        const char* what;
        Format format;
        std::vector<uint8_t> file;
        int32_t code;
    } cases[] = {
        {"PNG", Format::Png, PngClaiming(18000, 8, 2, 0, 65536, deflated), trv::IMG_ERR_BAD_PNG},
        {"PNG interlaced", Format::Png, PngClaiming(18000, 8, 2, 1, 65536, deflated), trv::IMG_ERR_BAD_PNG},
        {"PNG of 1-bit grey", Format::Png, PngClaiming(18000, 1, 0, 0, 65536, deflated), trv::IMG_ERR_BAD_PNG},
        {"JPEG 4:2:0", Format::Jpg, JpegClaiming("", 0xc0, 18000), trv::IMG_ERR_BAD_JPG},
        {"JPEG 4:4:4", Format::Jpg, JpegClaiming("-sample 1x1", 0xc0, 18000), trv::IMG_ERR_BAD_JPG},
        {"JPEG progressive 4:2:0", Format::Jpg, JpegClaiming("-progressive", 0xc2, 18000), trv::IMG_ERR_BAD_JPG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.file.size(), 1024u);
        ExpectClaimRefused(c.format, c.file, 18000, c.code, 16 * 1024);
    }
}

TEST_F(ImgReaders, AnImageWithoutColumnsReadsAtOnceHoweverManyRowsItClaims)
{
    for (const char* kind : {"P5", "P6"}) {
        SCOPED_TRACE(kind);
        WriteBytes(dir.File("empty.pnm"), PnmFile(kind, 0, 2000000000, 65535, {}));
        const Loaded r = Load(img, Format::Pnm, dir.File("empty.pnm"));
        ASSERT_TRUE(r.pixels.has_value());
        EXPECT_TRUE(r.pixels->empty());
        EXPECT_EQ(r.height, 2000000000);
    }
}

TEST_F(ImgReaders, LastErrorBelongsToTheThreadThatFailed)
{
    WriteBytes(dir.File("bad.ppm"), {'P', '6', 'x'});
    const Loaded here = Load(img, Format::Png, dir.File("missing.png"));
    int32_t there = -1;
    int32_t thereAfter = -1;
    std::thread other([&] {
        there = Load(img, Format::Pnm, dir.File("bad.ppm")).error;
        thereAfter = img.GetLastError();
    });
    other.join();
    EXPECT_EQ(here.error, trv::IMG_ERR_FILE_OPEN);
    EXPECT_EQ(there, trv::IMG_ERR_BAD_PNM);
    EXPECT_EQ(thereAfter, trv::IMG_ERR_BAD_PNM);
    EXPECT_EQ(img.GetLastError(), trv::IMG_ERR_FILE_OPEN);
}

}  // namespace
