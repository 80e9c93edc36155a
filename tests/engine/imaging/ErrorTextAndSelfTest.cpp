// The error table and the codec self-test that stands in for the start-up
// check of the imaging libraries.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "engine/imaging/CheckImageCodecs.h"
#include "engine/imaging/KV_ImgSource.h"

namespace {

using trv::KV_ImgSource;

TEST(ImgErrorText, TableTextsAndUnknownCodes)
{
    struct Row {
        int32_t code;
        const char* text;
    };
    const Row rows[] = {
        {0, "no error"},
        {1, "out of memory"},
        {2, "error on file open"},
        {3, "error on file read"},
        {4, "error on file write"},
        {6, "bad BMP file"},
        {9, "invalid JPG file, or error during JPG processing"},
        {15, "invalid PNG file, or error during PNG processing"},
        {16, "internal PNG lib behavior - contact Marovek"},
        {29, "a call to BitBlt failed."},
        {38, "the HISSRC or HISDEST object passed into the function does appear to be valid"},
        {41, "a call to SetWinMetaFileBits failed (95/98 only)"},
        {55, "ImgSource was not able to allocate thread-local storage. this is a severe low-memory condition."},
        {72, "Phtotoshop resource not found"},
        {78, "invalid PPM, PBM or PGM file, or error during processing"},
        {81, "unable to intialize GeoTiff reader"},
        {83, "EXIF data does not contain a usernote"},
        {1000, "Invalid J2K image."},
        {84, "Unrecognized error, code 84."},
        {-5, "Unrecognized error, code -5."},
        {999, "Unrecognized error, code 999."},
        {1001, "Unrecognized error, code 1001."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KV_ImgSource::ErrorText(row.code), row.text) << row.code;

    // Every code of the table has its own text, each fits its 100-character slot.
    std::set<std::string> texts;
    for (int32_t code = 0; code < 84; ++code) {
        const std::string text = KV_ImgSource::ErrorText(code);
        EXPECT_EQ(text.rfind("Unrecognized", 0), std::string::npos) << code;
        EXPECT_LT(text.size(), 100u) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 84u);
}

TEST(ImageCodecSelfTest, PassesWithTheLinkedLibraries)
{
    EXPECT_EQ(trv::CheckImageCodecs(), "");
    EXPECT_NO_THROW(KV_ImgSource{});
}

TEST(ImageCodecSelfTest, AFailingLibraryIsNamedAndStopsTheBinding)
{
    const std::string png =
        "A required DLL file is missing:\r\n'libpng16.so.16'.\r\n\r\nPlease, re-install the software";
    const std::string jpeg =
        "A required DLL file is missing:\r\n'libjpeg.so.62'.\r\n\r\nPlease, re-install the software";

    trv::ImageCodecProbe otherPng;
    otherPng.pngRuntimeVersion = [] { return 10240ul; };  // an older libpng than the one we were built with
    trv::ImageCodecProbe brokenPng;
    brokenPng.pngRoundTrip = [] { return false; };
    trv::ImageCodecProbe brokenJpeg;
    brokenJpeg.jpegRoundTrip = [] { return false; };

    EXPECT_EQ(trv::CheckImageCodecs(otherPng), png);
    EXPECT_EQ(trv::CheckImageCodecs(brokenPng), png);
    EXPECT_EQ(trv::CheckImageCodecs(brokenJpeg), jpeg);
    try {
        KV_ImgSource binding(brokenJpeg);
        FAIL() << "the binding came up with a broken codec";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), jpeg);
    }
}

}  // namespace
