// The API over a small model of cards: enumeration, handles, forwarding to
// the connection, and the older family.
#include "ApiFixture.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace trv::dev {

namespace {

const std::vector<fake::CardInfo> kBench = {
    {3, "KS00F001"},  // card 1: HDMI/DVI single
    {2, "LM00M002"},
    {2, "LS00S003"},  // card 0: LVDS array of two
};

}  // namespace

using ApiModel = ApiOverFakeCards;

TEST_F(ApiModel, EnumeratesCardsInputsAndSourcesUntilTheirEndCodes)
{
    Build(kBench);
    std::vector<int> types;
    int type = 0;
    for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
        types.push_back(type);
    EXPECT_EQ(types, (std::vector<int>{CARD_TYPE_LVDS_ARRAY2, 3}));

    int count = 0;
    EXPECT_EQ(TRVAPI_Device_GetCardCount(0, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(TRVAPI_Device_GetCardCount(1, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(TRVAPI_Device_GetCardCount(2, &count), ERR_NO_SUCH_DEVICE);
    EXPECT_EQ(TRVAPI_Device_GetCardCount(-1, &count), ERR_NO_SUCH_DEVICE);

    std::vector<int> inputs;
    for (int input = 0; TRVAPI_Device_EnumInputs(1, input, &type) == 0; ++input)
        inputs.push_back(type);
    EXPECT_EQ(inputs, (std::vector<int>{INPUT_TYPE_HDMI, INPUT_TYPE_DVI}));
    EXPECT_EQ(TRVAPI_Device_EnumInputs(1, 2, &type), ERR_NO_SUCH_INPUT);
    EXPECT_EQ(TRVAPI_Device_EnumInputs(9, 0, nullptr), ERR_INVALID_PARAMETER);

    std::vector<int> sources;
    for (int source = 0; TRVAPI_Device_EnumSources(1, 0, source, &type) == 0; ++source)
        sources.push_back(type);
    EXPECT_EQ(sources, (std::vector<int>{SOURCE_TYPE_VIDEO, SOURCE_TYPE_AUDIO, SOURCE_TYPE_EVENT_LOG}));
    EXPECT_EQ(TRVAPI_Device_EnumSources(1, 0, 3, &type), ERR_NO_SUCH_SOURCE);
    EXPECT_EQ(TRVAPI_Device_EnumSources(0, 0, 2, &type), ERR_NO_SUCH_SOURCE);  // LVDS: no audio

    char serial[16] = {};
    EXPECT_EQ(TRVAPI_Device_GetCardInfo(0, 1, 0, 0, nullptr), 9);
    EXPECT_EQ(TRVAPI_Device_GetCardInfo(0, 1, 0, sizeof serial, serial), 0);
    EXPECT_STREQ(serial, "LS00S003");
    EXPECT_EQ(TRVAPI_Device_GetCardInfo(1, 1, 0, sizeof serial, serial), ERR_NO_SUCH_CARD);
    EXPECT_EQ(TRVAPI_Device_UpdateFirmware(0, nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TRVAPI_Device_UpdateFirmware(5, "pkg.vxf"), ERR_NO_SUCH_DEVICE);
    EXPECT_EQ(TRVAPI_Device_UpdateFirmware(0, "pkg.vxf"), 0);
}

TEST_F(ApiModel, HandlesCountOpensAndLeaveTheListOnTheLastRelease)
{
    Build(kBench);
    void* handle = nullptr;
    void* same = nullptr;
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &handle), 1);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &same), 2);
    EXPECT_EQ(handle, same);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, nullptr), ERR_INVALID_PARAMETER);

    void* copy = handle;
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&handle), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(TRVAPI_Capture_Start(copy), 0);  // still valid
    EXPECT_EQ(TRVAPI_Capture_Stop(copy), 0);
    handle = copy;
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&handle), 0);
    EXPECT_EQ(counters().liveConnections.load(), 0);
    handle = copy;
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&handle), ERR_INVALID_HANDLE);
    EXPECT_EQ(handle, copy);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(nullptr), ERR_ACCESS_VIOLATION);
    EXPECT_EQ(TRVAPI_Capture_Start(copy), ERR_INVALID_HANDLE);
}

TEST_F(ApiModel, EveryHandleCallRefusesStaleAndForeignHandles)
{
    Build(kBench);
    void* stale = nullptr;
    ASSERT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &stale), 1);
    void* keep = stale;
    ASSERT_EQ(TRVAPI_Device_ReleaseSourceHandle(&keep), 0);
    int local = 0;
    char buffer[64] = {};
    int status = 77, info = 77;
    for (void* handle : {stale, static_cast<void*>(&local), static_cast<void*>(nullptr)}) {
        std::function<int()> calls[] = {
            [&] { return TRVAPI_Property_Update(handle, 1); },
            [&] { return TRVAPI_Property_Commit(handle, 1); },
            [&] { return TRVAPI_Property_Get(handle, 1, 4, buffer); },
            [&] { return TRVAPI_Property_Set(handle, 1, 4, buffer); },
            [&] { return TRVAPI_Capture_Start(handle); },
            [&] { return TRVAPI_Capture_GetBlock(handle, 4, buffer, &status, &info); },
            [&] { return TRVAPI_Capture_Stop(handle); },
            [&] { return TRVAPI_HPD_Pulse(handle, 100); },
            [&] { return TRVAPI_HPD_High(handle); },
            [&] { return TRVAPI_HPD_Low(handle); },
            [&] { return TRVAPI_CompareFrame(handle, 8, 1, buffer, buffer, buffer); },
            [&] { return TRVCapture_GetBlock(handle, 0, 4, buffer, &info, &status, 0, 0); },
        };
        for (auto& call : calls)
            EXPECT_EQ(call(), ERR_INVALID_HANDLE);
    }
    EXPECT_EQ(status, 77);
    EXPECT_EQ(info, 77);
    EXPECT_EQ(counters().calls.load(), 0);
}

TEST_F(ApiModel, HandleCallsReachTheSourcesConnection)
{
    Build(kBench);
    void* h = nullptr;
    ASSERT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &h), 1);
    char buffer[16];
    int status = 77, info = 77;

    EXPECT_EQ(TRVAPI_Capture_GetBlock(h, 16, nullptr, &status, &info), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TRVAPI_Capture_GetBlock(h, 16, buffer, &status, &info), ERR_CAPTURE_NOT_STARTED);
    EXPECT_EQ(status, 77);
    EXPECT_EQ(TRVAPI_Capture_Stop(h), ERR_CAPTURE_NOT_STARTED);
    EXPECT_EQ(TRVAPI_Capture_Start(h), 0);
    EXPECT_EQ(TRVAPI_Capture_Start(h), ERR_CAPTURE_ALREADY_STARTED);
    EXPECT_EQ(TRVAPI_Capture_GetBlock(h, 16, buffer, &status, &info), 16);
    EXPECT_EQ(status, fake::Connection::kBlockStatus);
    EXPECT_EQ(info, fake::Connection::kBlockFrameInfo);
    // The older family takes frame information before status.
    status = info = 0;
    EXPECT_EQ(TRVCapture_GetBlock(h, 999, 16, buffer, &info, &status, 999, 999), 16);
    EXPECT_EQ(status, fake::Connection::kBlockStatus);
    EXPECT_EQ(info, fake::Connection::kBlockFrameInfo);
    EXPECT_EQ(TRVCapture_Stop(h), 0);
    EXPECT_EQ(TRVCapture_Start(h), 0);
    EXPECT_EQ(TRVAPI_Capture_Stop(h), 0);

    int value = 0x1234567;
    EXPECT_EQ(TRVAPI_Property_Set(h, fake::Connection::kProperty, 4, &value), 0);
    value = 0;
    EXPECT_EQ(TRVProperty_Get(h, fake::Connection::kProperty, 4, &value), 0);
    EXPECT_EQ(value, 0x1234567);
    EXPECT_EQ(TRVAPI_Property_Get(h, fake::Connection::kProperty, 0, nullptr), 4);
    EXPECT_EQ(TRVAPI_Property_Get(h, 9999, 4, &value), ERR_INVALID_PROPERTY);
    EXPECT_EQ(TRVProperty_Set(h, 9999, 4, &value), ERR_INVALID_PROPERTY);
    EXPECT_EQ(TRVAPI_Property_Update(h, fake::Connection::kGroup), 0);
    EXPECT_EQ(TRVProperty_Commit(h, 99), ERR_INVALID_PROPERTY_GROUP);
    EXPECT_EQ(TRVAPI_HPD_Pulse(h, 0), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TRVAPI_HPD_Pulse(h, 500), 0);
    EXPECT_EQ(TRVAPI_HPD_High(h), 0);
    EXPECT_EQ(TRVAPI_HPD_Low(h), 0);
    uint64_t a[2] = {}, b[2] = {}, d[2] = {};
    EXPECT_EQ(TRVAPI_CompareFrame(h, 8, 1, a, b, d), 0);
    EXPECT_EQ(TRVDevice_ReleaseSourceHandle(&h), 0);
}

TEST_F(ApiModel, OnlyOneInputOfACardOpensAndAFailedOpenListsNothing)
{
    fake::CardInfo held{4, "DP00F009"};
    held.openError = ERR_DEVICE_ALREADY_OPEN;
    Build({{3, "KS00F001"}, held});
    void* h = reinterpret_cast<void*>(0x10);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &h), ERR_DEVICE_ALREADY_OPEN);
    EXPECT_EQ(h, reinterpret_cast<void*>(0x10));
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&h), ERR_INVALID_HANDLE);
}

TEST_F(ApiModel, ASecondInitialiseKeepsTheFirstModelAndItsHandles)
{
    Build(kBench);
    void* h = nullptr;
    ASSERT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 1, &h), 1);
    EXPECT_EQ(TRVAPI_Initialize(), 0);
    EXPECT_EQ(TRVAPI_Capture_Start(h), 0);
    EXPECT_EQ(TRVAPI_Capture_Stop(h), 0);
    // Uninitialising closes what the caller left open.
    TRVAPI_Uninitialize();
    EXPECT_EQ(counters().liveConnections.load(), 0);
    EXPECT_EQ(TRVAPI_Capture_Start(h), ERR_INIT_FAILED);
}

TEST_F(ApiModel, AFailedInitialisationLeavesTheLibraryUninitialised)
{
    fake::Factory failing({{3, "KS00F001"}, {4, "DP00F002"}});
    failing.failAt = 1;
    failing.failCode = ERR_SERVICE_DRIVER_MISSING;
    {
        ScopedDeviceModelFactory scoped(&failing);
        EXPECT_EQ(TRVAPI_Initialize(), ERR_SERVICE_DRIVER_MISSING);
        int type = 0;
        EXPECT_EQ(TRVAPI_Device_Enum(0, &type), ERR_INIT_FAILED);
        failing.failCode = ERR_GENERIC;
        EXPECT_EQ(TRVInitialize(), ERR_GENERIC);
        EXPECT_EQ(TRVAPI_Device_Enum(0, &type), ERR_INIT_FAILED);
    }
    // The program may try again.
    Build(kBench);
    EXPECT_EQ(TRVDevice_Enum(1), 0);
}

TEST_F(ApiModel, TheOlderFamilyPresentsArraysAsMasterAndSlaves)
{
    Build(kBench);
    int slaves = -1;
    EXPECT_EQ(TRVDevice_GetSlaveCount(1, &slaves), 0);
    EXPECT_EQ(slaves, 0);
    EXPECT_EQ(TRVDevice_GetSlaveCount(0, &slaves), 0);
    EXPECT_EQ(slaves, 1);
    slaves = -1;
    EXPECT_EQ(TRVDevice_GetSlaveCount(7, &slaves), ERR_NO_SUCH_DEVICE);
    EXPECT_EQ(slaves, -1);
    EXPECT_EQ(TRVDevice_GetSlaveCount(0, nullptr), ERR_INVALID_PARAMETER);

    char serial[16] = {};
    EXPECT_EQ(TRVDevice_GetInfo(0, 0, sizeof serial, serial), 0);
    EXPECT_STREQ(serial, "LM00M002");
    EXPECT_EQ(TRVDevice_GetSlaveInfo(0, 0, 0, sizeof serial, serial), 0);
    EXPECT_STREQ(serial, "LS00S003");
    EXPECT_EQ(TRVDevice_GetSlaveInfo(1, 0, 0, sizeof serial, serial), ERR_NO_SUCH_CARD);
    EXPECT_EQ(TRVDevice_GetSlaveInfo(0, INT_MAX, 0, sizeof serial, serial), ERR_NO_SUCH_CARD);
    EXPECT_EQ(TRVDevice_GetSlaveInfo(0, -1, 0, sizeof serial, serial), 0);  // the master

    EXPECT_EQ(TRVDevice_Enum(0), 0);
    EXPECT_EQ(TRVDevice_Enum(2), ERR_NO_SUCH_DEVICE);
    int type = -1;
    EXPECT_EQ(TRVDevice_EnumInputs(0, 0, &type), 0);
    EXPECT_EQ(type, INPUT_TYPE_QLVDS);
    EXPECT_EQ(TRVDevice_EnumSources(0, 0, 1, &type), 0);
    EXPECT_EQ(type, SOURCE_TYPE_EVENT_LOG);
    void* h = nullptr;
    EXPECT_EQ(TRVDevice_GetSourceHandle(0, 0, 0, &h), 1);
    EXPECT_EQ(TRVProperty_Update(h, fake::Connection::kGroup), 0);
    EXPECT_EQ(TRVDevice_ReleaseSourceHandle(&h), 0);
}

}  // namespace trv::dev
