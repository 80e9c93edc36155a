#pragma once
// A bench of model cards started through the exported API, with the source
// handles a test opens itself, as the engine's grab workers would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/device/cards/CardTestSupport.h"
#include "trvapi32.h"

namespace linkbench {

class LinkBench : public cardtest::BenchFixture {
protected:
    void TearDown() override
    {
        for (void*& handle : handles_)
            TRVAPI_Device_ReleaseSourceHandle(&handle);
        handles_.clear();
        TRVAPI_Uninitialize();
        cardtest::BenchFixture::TearDown();
    }

    // json: an inline bench, or empty for the default bench.
    void Start(const std::string& json)
    {
        UseBench(json);
        ASSERT_EQ(TRVAPI_Initialize(), 0);
    }
    // A bench whose cards live on the test's manual time, as the library's
    // waits do: time passes for both when the test advances it.
    void StartOnManualTime(const std::string& json)
    {
        sim::BenchOptions options;
        options.stateDir = state_.path();
        options.clock = sim::SimClock::manual(&manual_);
        bench_ = sim::Bench::fromJson(json, options);
        backend_ = std::make_unique<ScopedPlxBackend>(bench_);
        ASSERT_EQ(TRVAPI_Initialize(), 0);
    }

    // The API card of that card type, or -1.
    static int CardOfType(int cardType)
    {
        int type = 0;
        for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
            if (type == cardType)
                return card;
        return -1;
    }

    // Opens the source of that kind on the card's input of that type; null
    // when there is none.
    void* Open(int card, int inputType, int sourceType)
    {
        int type = 0;
        for (int input = 0; TRVAPI_Device_EnumInputs(card, input, &type) == 0; ++input) {
            if (type != inputType)
                continue;
            int kind = 0;
            for (int source = 0; TRVAPI_Device_EnumSources(card, input, source, &kind) == 0; ++source) {
                void* handle = nullptr;
                if (kind == sourceType && TRVAPI_Device_GetSourceHandle(card, input, source, &handle) > 0) {
                    handles_.push_back(handle);
                    return handle;
                }
            }
        }
        return nullptr;
    }

    std::vector<void*> handles_;
};

// One HDMI/DVI card whose HDMI input carries the given source entry.
inline std::string HdmiBench(const std::string& hdmiEntry)
{
    return R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101", "inputs": {"hdmi": )" + hdmiEntry + "}}]}";
}

}  // namespace linkbench
