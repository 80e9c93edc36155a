// What works without a device model: texts, names, version, and the
// manager check of everything else.
#include "trvapi32.h"
#include "trv_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace trv::dev {

TEST(ApiErrorTexts, EveryCodeHasItsTextAndUnknownCodesAreFormatted)
{
    struct Row {
        int code;
        const char* text;
    } rows[] = {
        {0, "No errors."},
        {-4, "Invalid handle value."},
        {-12, "Input list index out of bounds. No such input."},
        {-15, "(Unknown error -15)"},
        {-23, "Hardware I/O negative acknowledgement."},
        {-33, "No signal."},
        {-40, "Incompatible DisplayPort firmware version. Please update the device."},
        {-53, "Firmware update timeouted."},
        {-58, "DMA transfer timeout."},
        {-37, "Unrecognized or low level system error -37."},
        {-42, "Unrecognized or low level system error -42."},
        {5, "Unrecognized or low level system error 5."},
        {-59, "Unrecognized or low level system error -59."},
        {INT_MIN, "Unrecognized or low level system error -2147483648."},
    };
    for (const Row& row : rows) {
        char buffer[80];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(TRVAPI_VerboseError(row.code, buffer), 0);
        EXPECT_STREQ(buffer, row.text) << row.code;
    }
}

TEST(ApiErrorTexts, EveryListedTextFitsTheDocumentedBuffer)
{
    std::size_t longest = 0;
    for (int code = -58; code <= 0; ++code) {
        char buffer[128];
        ASSERT_EQ(TRVAPI_VerboseError(code, buffer), 0);
        std::string text = buffer;
        if (text.rfind("Unrecognized", 0) == 0)
            continue;
        longest = std::max(longest, text.size());
    }
    EXPECT_EQ(longest, 68u);
    EXPECT_EQ(TRVAPI_VerboseError(-1, nullptr), ERR_UNKNOWN_EXCEPTION);
}

TEST(ApiNames, InputAndSourceNamesWithTheirTerminatingZeroOnly)
{
    const char* inputs[] = {"DVI",
                            "LVDS Dual link",
                            "DisplayPort",
                            "HDMI",
                            "LVDS Quad link",
                            "LVDS Octal link",
                            "LVDS Single link",
                            "LVDS Dual link (2 cards)",
                            "LVDS Quad link (2 cards)"};
    for (int type = 0; type < 9; ++type) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_EQ(TRVAPI_Device_GetInputName(type, buffer), 0);
        EXPECT_STREQ(buffer, inputs[type]);
        EXPECT_EQ(buffer[std::strlen(inputs[type]) + 1], '#');
    }
    const char* sources[] = {"Video", "Audio", "Event log"};
    for (int type = 0; type < 3; ++type) {
        char buffer[16];
        ASSERT_EQ(TRVAPI_Device_GetSourceName(type, buffer), 0);
        EXPECT_STREQ(buffer, sources[type]);
    }

    char untouched[32];
    std::memset(untouched, '#', sizeof untouched);
    for (int bad : {9, -1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(TRVAPI_Device_GetInputName(bad, untouched), ERR_INVALID_PARAMETER);
        EXPECT_EQ(TRVAPI_Device_GetSourceName(bad == 9 ? 3 : bad, untouched), ERR_INVALID_PARAMETER);
    }
    EXPECT_EQ(untouched[0], '#');
    EXPECT_EQ(TRVAPI_Device_GetInputName(0, nullptr), ERR_ACCESS_VIOLATION);
    EXPECT_EQ(TRVAPI_Device_GetSourceName(0, nullptr), ERR_ACCESS_VIOLATION);
}

TEST(ApiVersion, ReportsTheFirstThreeNumbersOfTheProductVersion)
{
    int major = -1, minor = -1, build = -1;
    EXPECT_EQ(GetDLLVersion(&major, &minor, &build), 0);
    EXPECT_EQ(major, TRV_VERSION_MAJOR);
    EXPECT_EQ(minor, TRV_VERSION_MINOR);
    EXPECT_EQ(build, TRV_VERSION_PATCH);
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + "." +
                  std::to_string(TRV_VERSION_TWEAK),
              TRV_VERSION_STRING);
    EXPECT_EQ(GetDLLVersion(nullptr, &minor, &build), ERR_INVALID_PARAMETER);
    EXPECT_EQ(GetDLLVersion(&major, nullptr, &build), ERR_INVALID_PARAMETER);
    EXPECT_EQ(GetDLLVersion(&major, &minor, nullptr), ERR_INVALID_PARAMETER);
}

TEST(ApiTestStatus, IsNotSupportedWhateverTheArguments)
{
    EXPECT_EQ(TRVAPI_TestStatus(0, 0), ERR_NOT_SUPPORTED);
    EXPECT_EQ(TRVAPI_TestStatus(INT_MIN, INT_MAX), ERR_NOT_SUPPORTED);
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    EXPECT_EQ(TRVAPI_TestStatus(1, -1), ERR_NOT_SUPPORTED);
    TRVAPI_Uninitialize();
}

TEST(ApiManagerCheck, EverythingElseReturnsMinus5BeforeInitialisation)
{
    TRVAPI_Uninitialize();  // without initialisation: does nothing
    int value = 123;
    char buffer[64];
    int local = 0;
    void* handle = &local;
    std::function<int()> calls[] = {
        [&] { return TRVAPI_Device_Enum(0, &value); },
        [&] { return TRVAPI_Device_Enum(0, nullptr); },
        [&] { return TRVAPI_Device_UpdateFirmware(0, "x.vxf"); },
        [&] { return TRVAPI_Device_GetCardCount(0, &value); },
        [&] { return TRVAPI_Device_GetCardInfo(0, 0, 0, sizeof buffer, buffer); },
        [&] { return TRVAPI_Device_EnumInputs(0, 0, &value); },
        [&] { return TRVAPI_Device_EnumSources(0, 0, 0, &value); },
        [&] { return TRVAPI_Device_GetSourceHandle(0, 0, 0, &handle); },
        [&] { return TRVAPI_Device_ReleaseSourceHandle(&handle); },
        [&] { return TRVAPI_Device_ReleaseSourceHandle(nullptr); },
        [&] { return TRVAPI_Property_Update(handle, 1); },
        [&] { return TRVAPI_Property_Commit(handle, 1); },
        [&] { return TRVAPI_Property_Get(handle, 1, 4, buffer); },
        [&] { return TRVAPI_Property_Set(handle, 1, 4, buffer); },
        [&] { return TRVAPI_Capture_Start(handle); },
        [&] { return TRVAPI_Capture_GetBlock(handle, 4, buffer, &value, &value); },
        [&] { return TRVAPI_Capture_Stop(handle); },
        [&] { return TRVAPI_HPD_Pulse(handle, 100); },
        [&] { return TRVAPI_HPD_High(handle); },
        [&] { return TRVAPI_HPD_Low(handle); },
        [&] { return TRVAPI_CompareFrame(handle, 8, 1, buffer, buffer, buffer); },
        [&] { return TRVDevice_Enum(0); },
        [&] { return TRVDevice_GetInfo(0, 0, sizeof buffer, buffer); },
        [&] { return TRVDevice_GetSlaveCount(0, &value); },
        [&] { return TRVDevice_GetSlaveCount(0, nullptr); },
        [&] { return TRVDevice_GetSlaveInfo(0, 0, 0, sizeof buffer, buffer); },
        [&] { return TRVDevice_EnumInputs(0, 0, &value); },
        [&] { return TRVDevice_EnumSources(0, 0, 0, &value); },
        [&] { return TRVDevice_GetSourceHandle(0, 0, 0, &handle); },
        [&] { return TRVDevice_ReleaseSourceHandle(&handle); },
        [&] { return TRVProperty_Update(handle, 1); },
        [&] { return TRVProperty_Commit(handle, 1); },
        [&] { return TRVProperty_Get(handle, 1, 4, buffer); },
        [&] { return TRVProperty_Set(handle, 1, 4, buffer); },
        [&] { return TRVCapture_Start(handle); },
        [&] { return TRVCapture_GetBlock(handle, 0, 4, buffer, &value, &value, 0, 0); },
        [&] { return TRVCapture_Stop(handle); },
    };
    int index = 0;
    for (auto& call : calls)
        EXPECT_EQ(call(), ERR_INIT_FAILED) << "call " << index++;
    EXPECT_EQ(value, 123);
    EXPECT_EQ(handle, &local);
}

TEST(ApiLifecycle, WithoutCardsTheModelIsEmptyAndTheCycleRepeats)
{
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(TRVAPI_Initialize(), 0);
        EXPECT_EQ(TRVInitialize(), 0);
        int type = -1;
        EXPECT_EQ(TRVAPI_Device_Enum(0, &type), ERR_NO_SUCH_DEVICE);
        EXPECT_EQ(type, -1);
        EXPECT_EQ(TRVDevice_Enum(0), ERR_NO_SUCH_DEVICE);
        TRVUninitialize();
        EXPECT_EQ(TRVAPI_Device_Enum(0, &type), ERR_INIT_FAILED);
    }
}

}  // namespace trv::dev
