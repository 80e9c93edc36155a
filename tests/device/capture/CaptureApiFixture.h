#pragma once
// Sources of model cards opened through the exported API, and the expected
// bytes of their blocks computed from the model's generator functions.
#include "device/connection/PropertyIds.h"
#include "device/hwio/HardwareRecords.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/LvdsLink.h"
#include "sim/source/PixelFormats.h"
#include "sim/timing/VideoMode.h"
#include "tests/device/cards/CardTestSupport.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace trv::dev {

namespace capturetest {

inline uint32_t Word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The receiver a mux programmed with the transmitter's own map becomes.
inline sim::LvdsReceiver ReceiverFor(const std::string& mapName, int depth)
{
    sim::LvdsReceiver rx = sim::LvdsReceiver::none();
    const sim::LvdsCellMap map = *sim::LvdsMapByName(mapName);
    for (int c = 0; c < 35; ++c) {
        const int code = map[static_cast<size_t>(c)];
        std::array<uint8_t, 12>* out[] = {&rx.red, &rx.green, &rx.blue};
        if (code >= 16)
            (*out[(code >> 4) - 1])[static_cast<size_t>(12 - depth + (code & 15))] = static_cast<uint8_t>(c);
    }
    return rx;
}

class CaptureApi : public cardtest::BenchFixture {
protected:
    void TearDown() override
    {
        if (handle)
            TRVAPI_Device_ReleaseSourceHandle(&handle);
        TRVAPI_Uninitialize();
        cardtest::BenchFixture::TearDown();
    }

    // Opens the source of the given kinds on API card `card`.
    void Open(const std::string& json, int inputType, int sourceType, int card = 0)
    {
        UseBench(json);
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        int type = 0;
        for (int input = 0; TRVAPI_Device_EnumInputs(card, input, &type) == 0; ++input) {
            if (type != inputType)
                continue;
            int kind = 0;
            for (int source = 0; TRVAPI_Device_EnumSources(card, input, source, &kind) == 0; ++source)
                if (kind == sourceType) {
                    ASSERT_EQ(TRVAPI_Device_GetSourceHandle(card, input, source, &handle), 1);
                    return;
                }
        }
        FAIL() << "no source " << sourceType << " on input " << inputType;
    }

    int Get(int id, void* h = nullptr)
    {
        int value = -12345;
        EXPECT_EQ(TRVAPI_Property_Get(h ? h : handle, id, 4, &value), 0) << id;
        return value;
    }
    void Set(int id, int value, void* h = nullptr)
    {
        EXPECT_EQ(TRVAPI_Property_Set(h ? h : handle, id, 4, &value), 0) << id;
    }

    // Format group commit and update; the block size.
    int PrepareVideo(int pixelFormat = PIXEL_FORMAT_RGB24)
    {
        Set(PROP_PIXEL_FORMAT, pixelFormat);
        EXPECT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_TIMING), 0);
        EXPECT_EQ(TRVAPI_Property_Commit(handle, PROP_GROUP_FORMAT), 0);
        EXPECT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), 0);
        return Get(PROP_BLOCK_SIZE);
    }

    // Polls until a block comes or an error; the model's time moves on
    // between the polls.
    int Read(std::vector<uint8_t>& block, int* status, int* info, void* h = nullptr)
    {
        for (int i = 0; i < 2000; ++i) {
            const int r =
                TRVAPI_Capture_GetBlock(h ? h : handle, static_cast<int>(block.size()), block.data(), status, info);
            if (r != 0)
                return r;
            manual_.advance(std::chrono::milliseconds(2));
        }
        return 0;
    }

    void* handle = nullptr;
};

// What card `card` of `cards` sends for frame `frame` (all of its share).
inline sim::CardReadout Share(const sim::VideoSettings& v, int format, uint32_t frame, int card, int cards,
                              sim::ArraySplit split, bool lvds)
{
    sim::CardReadout r;
    r.video = v;
    r.frame = frame;
    r.pixelFormat = format;
    r.width = sim::CardWidth(v.mode.hActive, cards);
    r.lines = v.mode.vActive;
    r.card = card;
    r.cards = cards;
    r.split = split;
    r.lvds = lvds;
    if (lvds)
        r.receiver = ReceiverFor(v.lvdsMap, v.depth);
    return r;
}

// The trailer the card writes; its status word is taken from the block.
inline std::vector<uint8_t> ExpectedTrailer(sim::CardReadout r, const uint8_t* actual)
{
    r.statusBits = Word(actual + 8);
    const auto t = sim::MakeTrailer(r);
    return {t.begin(), t.end()};
}

}  // namespace capturetest

}  // namespace trv::dev
