#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/CoreNotify.h"
#include "engine/core/MemoryPool.h"
#include "engine/records/EventStore.h"
#include "engine/records/SnapshotStore.h"
#include "engine/trvcore/Descriptors.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;
class GenericThread;
class TRVAPI32LIB;
class GrabThread;
class CompareThread;
class AudioGrabThread;
class AudioSaverThread;
class EventGrabThread;
class SaverThread;
class ConversionThread;
class DisplayThread;
template <class Item>
class RingStage;
struct AudioBlockDescriptor;

struct MsgHandlerDescriptor {
    std::string name;  // "WM_USER_" and the decimal id
    int32_t messageId = 0;
    MessageCallback callback;
    void* data = nullptr;
};

// The console's capture engine: one per process, created before any form.
// It binds the device library on an init thread of its own, enumerates the
// devices, owns the workers and their rings (the routes are VideoRing and
// AudioRing), keeps snapshots and link events and routes application
// messages. Every operation runs in the GUI thread unless said otherwise; the
// engine never touches a form.
class TRVCore final : public SnapshotStore, public EventStore {
public:
    // gui and prompts default to the process-wide ones.
    explicit TRVCore(GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    // Waits for a running init (serving the GUI meanwhile), stops the workers
    // and frees frames, snapshots, events and devices; uninitialises the
    // device library last.
    ~TRVCore() override;
    TRVCore(const TRVCore&) = delete;
    TRVCore& operator=(const TRVCore&) = delete;

    // Starts the init thread; endCallback runs in the GUI thread when the
    // init steps are over and must test EngineReady.
    void StartInit(std::function<void()> endCallback);
    void StartWorkers(std::function<void()> displayCallback);
    // Ends every worker's thread; the workers stay until the engine goes. A
    // worker whose step does not return within its stop time-out is given up
    // on (GenericThread::Abandon).
    void StopWorkers();
    // True once a worker was given up on. It may still reach the engine's
    // snapshots and events, so such an engine is left, not destroyed: its
    // owner calls ReleaseDeviceLibrary and keeps it (KeepUntilExit). A
    // destroyed one keeps the given-up rings and, when they call it, the
    // device library.
    bool WorkersAbandoned() const;
    // Uninitialises the device library (its shared objects and open sources
    // go with it) unless a worker given up on is still inside a call of it.
    void ReleaseDeviceLibrary();

    bool EngineReady() const noexcept { return engineReady_.load(); }
    bool InitFinished() const noexcept { return initFinished_.load(); }
    bool VideoRecording() const noexcept { return videoRecording_.load(); }
    bool AudioRecording() const noexcept { return audioRecording_.load(); }
    bool Comparing() const noexcept { return comparing_.load(); }
    bool Stopping() const noexcept { return stopping_.load(); }
    bool WorkersStarted() const noexcept { return workersStarted_; }
    // Set by the analyser export while it holds exported frames.
    std::atomic<bool> sharedResourcesInUse{false};

    int GetDeviceCount() const;
    const DeviceDescriptor* GetDevice(int i) const;
    int SelectInput(int deviceIndex, int inputIndex);
    void CloseDevice();
    const DeviceDescriptor* SelectedDevice() const noexcept { return selectedDevice_; }
    const InputDescriptor* SelectedInput() const noexcept { return selectedInput_; }

    void GetConsoleVersion(uint8_t& major, uint8_t& minor, uint8_t& release) const;
    void GetApiVersion(uint8_t& major, uint8_t& minor, uint8_t& build) const;
    void GetFpgaVersion(uint8_t& a, uint8_t& b, uint8_t& c) const;
    void GetFirmwareVersion(uint8_t& a, uint8_t& b, uint8_t& c) const;

    void SetCrop(int32_t left, int32_t top, int32_t width, int32_t height);
    void DisableCrop();

    void StartRecording(bool videoOn, int32_t formatCode, int32_t rateIndex, int32_t frameLimit,
                        const std::string& prefix, const std::string& suffix, bool audioOn,
                        const std::string& audioFileName);
    // Ends the recording: drains the ring to disk, then back to live capture.
    // Returns once every file of the recording is complete under its name,
    // the audio file closed included.
    void StopRecording();
    bool IsRecording() const noexcept { return videoRecording_ || audioRecording_; }

    // Starts the on-board CRC compare, the software pixel compare or both,
    // against the snapshot snapshotIndex (useReference) or, CRC only, against
    // each previous frame. False, after an error box, when it cannot start;
    // false while a compare runs.
    bool StartCompare(bool crcCompare, bool useReference, bool pixelCompare, bool highlight, bool saveErrorImages,
                      int snapshotIndex, uint16_t maskR, uint16_t maskG, uint16_t maskB);
    // Ends both compares; the pixel compare leaves its "Error Cumulation" snapshot.
    void StopCompare();

    // Snapshots; safe from any thread.
    std::unique_ptr<SnapshotDescriptor> NewSnapshot() override;
    int AddSnapshot(std::unique_ptr<SnapshotDescriptor> snapshot) override;
    int GetSnapshotCount() const;
    // GUI thread only: only the GUI thread deletes, so the record stays valid there.
    SnapshotDescriptor* GetSnapshot(int i) const;
    void DeleteSnapshot(int i);
    std::string GetSnapshotNames(const std::string& prefix, const std::string& suffix) const;

    // Link events; safe from any thread.
    LinkEventRecord* AllocEvent();
    void AddEvent(LinkEventRecord* event);
    void FreeEvent(LinkEventRecord* event);
    void ClearEvents();
    int GetEventCount() const;
    LinkEventRecord GetEvent(int i) const;
    bool AppendEvent(const LinkEventRecord& event) override;

    void RegisterMessageHandler(int32_t messageId, MessageCallback callback, void* data);
    void ApplicationMessage(const AppMessage& message, bool& handled);
    // Posts an application message; its handler runs later in the GUI thread.
    // Safe from any thread; dropped when the engine is gone by then.
    void PostAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // The workers; none before the init has made them.
    GrabThread* Grab() const noexcept { return grab_.get(); }
    CompareThread* Compare() const noexcept { return compare_.get(); }
    AudioGrabThread* AudioGrab() const noexcept { return audioGrab_.get(); }
    AudioSaverThread* AudioSaver() const noexcept { return audioSaver_.get(); }
    EventGrabThread* EventGrab() const noexcept { return eventGrab_.get(); }
    SaverThread* Saver() const noexcept { return saver_.get(); }
    ConversionThread* Conversion() const noexcept { return conversion_.get(); }
    DisplayThread* Display() const noexcept { return display_.get(); }

    GuiDispatcher* Gui() const noexcept { return gui_; }

    // Called with each worker's name before the init makes it; a test makes
    // a creation fail by throwing. Process-wide; empty for none.
    static void SetWorkerCreationHook(std::function<void(const std::string& worker)> hook);

private:
    bool InitStep(int32_t iteration);
    void OnInitExit();
    void CreateWorkers();
    // The routes of the two rings, each stage once, in the order an item
    // travels; the last stage hands back to the first.
    std::array<RingStage<FrameDescriptor>*, 5> VideoRing() const;
    std::array<RingStage<AudioBlockDescriptor>*, 2> AudioRing() const;
    void LinkVideoRing();
    void LinkAudioRing();
    void DestroyWorkers();
    bool LibraryAbandoned();
    void EnumerateDevices();
    bool EnumInputs(DeviceDescriptor& device, int i);
    bool ReadCardInfos(int i, DeviceDescriptor& device);
    void BindGrabWorkers();
    void Serve(const std::function<bool()>& done);
    void DrainRecordFrames();
    void FinishAudioFile(uint64_t recordBlocks);
    void ShowError(const std::string& text) const;
    bool LoadCompareCrcs(const SnapshotDescriptor& snapshot, uint16_t maskR, uint16_t maskG, uint16_t maskB);

    GuiDispatcher* gui_;
    UiPrompts* prompts_;

    std::atomic<bool> engineReady_{false};
    std::atomic<bool> videoRecording_{false}, audioRecording_{false}, comparing_{false};
    std::atomic<bool> initFinished_{true};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> destroying_{false};
    int apiVersion_[3] = {0, 0, 0};
    int consoleVersion_[3] = {-1, -1, -1};
    DeviceDescriptor* selectedDevice_ = nullptr;
    InputDescriptor* selectedInput_ = nullptr;
    bool workersStarted_ = false;
    std::function<void()> displayCallback_;

    std::unique_ptr<TRVAPI32LIB> api_;
    std::vector<std::unique_ptr<DeviceDescriptor>> devices_;

    mutable std::mutex snapshotLock_;
    std::vector<std::unique_ptr<SnapshotDescriptor>> snapshots_;

    std::vector<MsgHandlerDescriptor> handlers_;
    std::shared_ptr<TRVCore*> alive_;  // posted messages check it in the GUI thread

    mutable std::mutex eventLock_;
    std::vector<LinkEventRecord*> events_;
    MemoryPool eventPool_;

    std::unique_ptr<GrabThread> grab_;
    std::unique_ptr<CompareThread> compare_;
    std::unique_ptr<AudioGrabThread> audioGrab_;
    std::unique_ptr<AudioSaverThread> audioSaver_;
    std::unique_ptr<EventGrabThread> eventGrab_;
    std::unique_ptr<SaverThread> saver_;
    std::unique_ptr<DisplayThread> display_;
    std::unique_ptr<ConversionThread> conversion_;
};

}  // namespace trv
