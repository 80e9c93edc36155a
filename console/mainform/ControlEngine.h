#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/CoreNotify.h"
#include "engine/core/StateListener.h"

namespace trv {
class GuiDispatcher;
struct DeviceDescriptor;
struct FrameDescriptor;
struct InputDescriptor;
}  // namespace trv

namespace trv::console {

// What the control window connects to the workers once the engine is ready:
// the grab and audio grab workers' state listeners, the compare results
// (compare worker and the grab worker's counters) and size mismatch, and the
// analyser export's gather callbacks of the save worker.
struct ControlConnections {
    StateListener video;
    StateListener audio;
    std::function<void()> compareResults;
    std::function<void()> compareSizeMismatch;
    // Runs on the save worker's thread; true while it wants more frames.
    std::function<bool(FrameDescriptor&)> gather;
    std::function<void()> gatherEnd;
};

// The on-board frame buffer's use, in frames.
struct BufferUse {
    int32_t fill = 0;
    int32_t capacity = 0;
};

// The control window's view of the engine: its start, the devices and the
// one open, the grab worker's reports and the analyser export's hand-off.
// Every call runs in the GUI thread; before the engine has made its workers
// the worker calls do nothing and their reads are empty.
class ControlEngine {
public:
    virtual ~ControlEngine() = default;

    virtual bool EngineReady() const = 0;
    virtual bool WorkersStarted() const = 0;
    // Starts every worker; firstDisplayStep runs in the GUI thread after the
    // display worker's first step.
    virtual void StartWorkers(std::function<void()> firstDisplayStep) = 0;
    // Connects in the order the members are listed; Disconnect undoes it.
    virtual void Connect(const ControlConnections& connections) = 0;
    virtual void Disconnect(const ControlConnections& connections) = 0;
    virtual void RegisterMessageHandler(int32_t messageId, MessageCallback callback, void* data) = 0;
    // Posts an application message; its handler runs later in the GUI thread.
    virtual void PostAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // The GUI thread's dispatcher the engine calls back through.
    virtual GuiDispatcher* Gui() const = 0;

    // Devices, as the engine listed them.
    virtual int GetDeviceCount() const = 0;
    virtual const DeviceDescriptor* GetDevice(int index) const = 0;
    // Negative when nothing could be selected (the grab worker then reports nothing).
    virtual int SelectInput(int deviceIndex, int inputIndex) = 0;
    virtual const InputDescriptor* SelectedInput() const = 0;
    virtual void CloseDevice() = 0;

    // The grab worker.
    virtual void EnableCapture() = 0;
    virtual std::string GetFormatText() const = 0;
    virtual int32_t BitsPerPixel() const = 0;
    // 0 RGB, 1 YCbCr 4:4:4, 2 YCbCr 4:2:2; -1 without a grab worker.
    virtual int32_t ColorSpace() const = 0;
    virtual std::string StopReason() const = 0;
    // Why the audio worker ended the last recording itself; empty when it did not.
    virtual std::string AudioStopReason() const = 0;
    // None until the workers have started.
    virtual std::optional<BufferUse> ReadBufferUse() const = 0;

    // An analyser export holds frames: no device may close, no window end the console.
    virtual bool SharedResourcesInUse() const = 0;
    virtual void SetSharedResourcesInUse(bool inUse) = 0;
    // The save worker passes frames to the gather callback from its next step on.
    virtual void StartExportGather() = 0;
};

}  // namespace trv::console
