#pragma once
// What the engine benchmarks share: the engine with a GUI thread of its own
// and the input they open.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/LoopGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "engine/trvcore/TRVCore.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace benchsupport {

// The first HDMI input of API card 0, or -1.
inline int HdmiInput()
{
    int type = 0;
    for (int input = 0; TRVAPI_Device_EnumInputs(0, input, &type) == 0; ++input)
        if (type == INPUT_TYPE_HDMI)
            return input;
    return -1;
}

// The engine object, made and ended in its GUI thread; boxes are recorded.
struct BenchEngine {
    trv::LoopGuiDispatcher gui;
    trv::ScopedGuiDispatcher scopedGui{&gui};
    trv::RecordingUiPrompts prompts;
    trv::ScopedUiPrompts scopedPrompts{&prompts};
    std::unique_ptr<trv::TRVCore> core;

    // Asks `done` in the GUI thread until it holds, at most 30 s.
    bool Until(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            bool ok = false;
            gui.invokeSync([&] { ok = done(); });
            if (ok)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Makes the engine and runs its initialisation; false when it is not ready.
    bool Init()
    {
        bool ended = false;
        gui.invokeSync([&] {
            core = std::make_unique<trv::TRVCore>();
            core->StartInit([&] { ended = true; });
        });
        return Until([&] { return ended && core->InitFinished() && core->EngineReady(); });
    }
    ~BenchEngine()
    {
        gui.invokeSync([&] {
            if (core) {
                core->CloseDevice();
                core->StopWorkers();
                core.reset();
            }
        });
    }
};

}  // namespace benchsupport
