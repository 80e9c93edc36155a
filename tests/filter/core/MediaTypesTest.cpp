#include "filter/core/MediaTypes.h"

#include <gtest/gtest.h>

namespace trv::filter {
namespace {

TEST(MediaTypes, DefaultTypeIs800x600Rgb32At60Hz)
{
    const MediaType mt = DefaultMediaType();
    EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(mt.formattype, FORMAT_VideoInfo);
    EXPECT_FALSE(mt.bTemporalCompression);
    EXPECT_EQ(mt.cbFormat, 88u);
    const VideoInfoHeader& v = mt.format;
    EXPECT_EQ(v.AvgTimePerFrame, 166666);
    EXPECT_EQ(v.bmiHeader.biSize, 40u);
    EXPECT_EQ(v.bmiHeader.biWidth, 800);
    EXPECT_EQ(v.bmiHeader.biHeight, 600);
    EXPECT_EQ(v.bmiHeader.biPlanes, 1);
    EXPECT_EQ(v.bmiHeader.biBitCount, 32);
    EXPECT_EQ(v.bmiHeader.biCompression, BI_RGB);
    EXPECT_EQ(v.bmiHeader.biSizeImage, 800u * 600u * 4u);
    EXPECT_EQ(mt.lSampleSize, 800u * 600u * 4u);
    EXPECT_EQ(v.dwBitRate, 0u);
    EXPECT_EQ(v.rcSource.right, 0);
}

TEST(MediaTypes, VideoInfoHeaderBytesAreLittleEndianAtTheirOffsets)
{
    VideoInfoHeader v;
    v.rcSource = {1, 2, 3, 4};
    v.rcTarget = {5, 6, 7, 8};
    v.dwBitRate = 0x11223344;
    v.AvgTimePerFrame = 166666;
    v.bmiHeader.biSize = 40;
    v.bmiHeader.biWidth = 1920;
    v.bmiHeader.biHeight = -1080;
    v.bmiHeader.biBitCount = 32;
    v.bmiHeader.biSizeImage = 0xAABBCCDD;
    v.bmiHeader.biClrImportant = 7;
    const auto bytes = SerializeVideoInfoHeader(v);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[16], 5);
    EXPECT_EQ(bytes[32], 0x44);
    EXPECT_EQ(bytes[35], 0x11);
    EXPECT_EQ(bytes[40] | bytes[41] << 8 | bytes[42] << 16, 166666);
    EXPECT_EQ(bytes[48], 40);
    EXPECT_EQ(bytes[52] | bytes[53] << 8, 1920);
    EXPECT_EQ(bytes[59], 0xFF);  // negative height
    EXPECT_EQ(bytes[62], 32);    // biBitCount after biPlanes
    EXPECT_EQ(bytes[68], 0xDD);
    EXPECT_EQ(bytes[84], 7);
    const VideoInfoHeader back = ParseVideoInfoHeader(bytes.data());
    EXPECT_EQ(SerializeVideoInfoHeader(back), bytes);
}

TEST(MediaTypes, BitmapSizePadsRowsTo32Bits)
{
    struct Case {
        int32_t width, height;
        uint16_t bits;
        uint32_t size;
    };
    for (const Case& c : {Case{800, 600, 32, 1920000}, Case{1920, 1080, 24, 6220800}, Case{3, 2, 24, 24},
                          Case{5, -4, 24, 64}, Case{1, 1, 32, 4}}) {
        BitmapInfoHeader b;
        b.biWidth = c.width;
        b.biHeight = c.height;
        b.biBitCount = c.bits;
        EXPECT_EQ(BitmapSize(b), c.size) << c.width << "x" << c.height << "x" << c.bits;
    }
}

TEST(MediaTypes, SameMediaTypeComparesGuidsAndFormatBytes)
{
    const MediaType a = DefaultMediaType();
    MediaType b = a;
    EXPECT_TRUE(SameMediaType(a, b));
    b.bFixedSizeSamples = true;  // not part of the comparison
    b.lSampleSize = 1;
    EXPECT_TRUE(SameMediaType(a, b));
    b = a;
    b.format.bmiHeader.biXPelsPerMeter = 1;
    EXPECT_FALSE(SameMediaType(a, b));
    b = a;
    b.subtype = MEDIASUBTYPE_RGB24;
    EXPECT_FALSE(SameMediaType(a, b));
    b = a;
    b.cbFormat = 0;
    EXPECT_FALSE(SameMediaType(a, b));
}

TEST(MediaTypes, StreamableTypesNeedRgb32WithRoomForAFrame)
{
    struct Case {
        const char* what;
        void (*change)(MediaType&);
        bool streamable;
    };
    const Case cases[] = {
        {"default", [](MediaType&) {}, true},
        {"1080p",
         [](MediaType& t) {
             t.format.bmiHeader.biWidth = 1920, t.format.bmiHeader.biHeight = 1080,
             t.format.bmiHeader.biSizeImage = 1920 * 1080 * 4;
         },
         true},
        {"larger samples", [](MediaType& t) { t.format.bmiHeader.biSizeImage += 100; }, true},
        {"rgb24", [](MediaType& t) { t.subtype = MEDIASUBTYPE_RGB24; }, false},
        {"24 bits", [](MediaType& t) { t.format.bmiHeader.biBitCount = 24; }, false},
        {"no format", [](MediaType& t) { t.cbFormat = 0; }, false},
        {"zero width", [](MediaType& t) { t.format.bmiHeader.biWidth = 0; }, false},
        {"negative height", [](MediaType& t) { t.format.bmiHeader.biHeight = -600; }, false},
        {"huge", [](MediaType& t) { t.format.bmiHeader.biWidth = 70000; }, false},
        {"short samples", [](MediaType& t) { t.format.bmiHeader.biSizeImage -= 1; }, false},
        {"no frame time", [](MediaType& t) { t.format.AvgTimePerFrame = 0; }, false},
    };
    for (const Case& c : cases) {
        MediaType t = DefaultMediaType();
        c.change(t);
        EXPECT_EQ(IsStreamableType(t), c.streamable) << c.what;
    }
}

TEST(MediaTypes, GuidsPrintInRegistryForm)
{
    EXPECT_EQ(GuidToString(CLSID_MRVRamSrc), "{1F58356B-D48E-4893-B28F-CE98CEE6C35F}");
    EXPECT_EQ(GuidToString(IID_MRVRamShare), "{7425DFF6-FDD1-4D8C-BD99-07C86ED4B887}");
}

}  // namespace
}  // namespace trv::filter
