#include "filter/core/PinProperties.h"

#include <gtest/gtest.h>

#include <cstring>

namespace trv::filter {
namespace {

const uint8_t kCaptureBytes[16] = {0x81, 0x42, 0x6C, 0xFB, 0x53, 0x03, 0xD1, 0x11,
                                   0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA};

TEST(PinProperties, PinCategoryGet)
{
    const Guid otherSet = MEDIATYPE_Video;
    struct Case {
        const char* what;
        Guid set;
        uint32_t id;
        bool withData;
        uint32_t dataSize;
        bool withReturned;
        HRESULT result;
        uint32_t returned;  // expected when withReturned
    };
    const Case cases[] = {
        {"other set", otherSet, 0, true, 16, true, E_PROP_SET_UNSUPPORTED, 0xDEAD},
        {"other id", AMPROPSETID_Pin, 1, true, 16, true, E_PROP_ID_UNSUPPORTED, 0xDEAD},
        {"no pointers", AMPROPSETID_Pin, 0, false, 16, false, E_POINTER, 0},
        {"size query", AMPROPSETID_Pin, 0, false, 0, true, S_OK, 16},
        {"15 bytes", AMPROPSETID_Pin, 0, true, 15, true, E_UNEXPECTED, 16},
        {"16 bytes", AMPROPSETID_Pin, 0, true, 16, true, S_OK, 16},
        {"no returned", AMPROPSETID_Pin, 0, true, 32, false, S_OK, 0},
    };
    for (const Case& c : cases) {
        uint8_t data[32];
        std::memset(data, 0xEE, sizeof data);
        uint32_t returned = 0xDEAD;
        const HRESULT hr =
            PinCategoryGet(c.set, c.id, c.withData ? data : nullptr, c.dataSize, c.withReturned ? &returned : nullptr);
        EXPECT_EQ(hr, c.result) << c.what;
        if (c.withReturned) {
            EXPECT_EQ(returned, c.returned) << c.what;
        }
        if (hr == S_OK && c.withData)
            EXPECT_EQ(std::memcmp(data, kCaptureBytes, 16), 0) << c.what;
        else
            EXPECT_EQ(data[0], 0xEE) << c.what;
    }
}

TEST(PinProperties, QuerySupportedReportsGetOnly)
{
    uint32_t support = 0;
    EXPECT_EQ(PinCategoryQuerySupported(AMPROPSETID_Pin, 0, &support), S_OK);
    EXPECT_EQ(support, KSPROPERTY_SUPPORT_GET);
    EXPECT_EQ(PinCategoryQuerySupported(AMPROPSETID_Pin, 0, nullptr), S_OK);
    EXPECT_EQ(PinCategoryQuerySupported(FORMAT_VideoInfo, 0, &support), E_PROP_SET_UNSUPPORTED);
    EXPECT_EQ(PinCategoryQuerySupported(AMPROPSETID_Pin, 2, &support), E_PROP_ID_UNSUPPORTED);
}

TEST(PinProperties, StreamCapsTable)
{
    const VideoStreamConfigCaps c = StreamCapsFor(1920, 1080);
    EXPECT_EQ(c.guid, FORMAT_VideoInfo);
    EXPECT_EQ(c.VideoStandard, 0u);
    EXPECT_EQ(c.InputSize.cx, 1920);
    EXPECT_EQ(c.InputSize.cy, 1080);
    EXPECT_EQ(c.MinCroppingSize.cx, 80);
    EXPECT_EQ(c.MinCroppingSize.cy, 60);
    EXPECT_EQ(c.MaxCroppingSize.cx, 1920);
    EXPECT_EQ(c.MaxCroppingSize.cy, 1080);
    EXPECT_EQ(c.CropGranularityX, 80);
    EXPECT_EQ(c.CropGranularityY, 60);
    EXPECT_EQ(c.CropAlignX, 0);
    EXPECT_EQ(c.MinOutputSize.cx, 64);
    EXPECT_EQ(c.MinOutputSize.cy, 32);
    EXPECT_EQ(c.MaxOutputSize.cx, 2560);
    EXPECT_EQ(c.MaxOutputSize.cy, 1600);
    EXPECT_EQ(c.OutputGranularityX, 1);
    EXPECT_EQ(c.OutputGranularityY, 1);
    EXPECT_EQ(c.StretchTapsX + c.StretchTapsY + c.ShrinkTapsX + c.ShrinkTapsY, 0);
    EXPECT_EQ(c.MinFrameInterval, 100000);
    EXPECT_EQ(c.MaxFrameInterval, 50000000);
    EXPECT_EQ(c.MinBitsPerSecond, 9830);
    EXPECT_EQ(c.MaxBitsPerSecond, 0x7FFFFFFF);
}

TEST(PinProperties, StreamCapsTypeIsRgb24OfTheCurrentSize)
{
    MediaType current = DefaultMediaType();
    current.format.rcSource = {0, 0, 10, 10};
    current.format.bmiHeader.biClrImportant = 3;
    current.bFixedSizeSamples = true;
    const MediaType t = StreamCapsTypeFor(current, 641, 480);
    EXPECT_EQ(t.majortype, MEDIATYPE_Video);
    EXPECT_EQ(t.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(t.formattype, FORMAT_VideoInfo);
    EXPECT_EQ(t.cbFormat, 88u);
    EXPECT_FALSE(t.bFixedSizeSamples);
    EXPECT_FALSE(t.bTemporalCompression);
    EXPECT_EQ(t.format.rcSource.right, 0);
    EXPECT_EQ(t.format.bmiHeader.biBitCount, 24);
    EXPECT_EQ(t.format.bmiHeader.biWidth, 641);
    EXPECT_EQ(t.format.bmiHeader.biHeight, 480);
    EXPECT_EQ(t.format.bmiHeader.biPlanes, 1);
    EXPECT_EQ(t.format.bmiHeader.biSize, 40u);
    EXPECT_EQ(t.format.bmiHeader.biClrImportant, 0u);
    EXPECT_EQ(t.format.bmiHeader.biSizeImage, 1924u * 480u);  // rows of 1923 bytes padded to 1924
    EXPECT_EQ(t.lSampleSize, t.format.bmiHeader.biSizeImage);
    EXPECT_EQ(t.format.AvgTimePerFrame, 166666);  // kept from the current type
}

}  // namespace
}  // namespace trv::filter
