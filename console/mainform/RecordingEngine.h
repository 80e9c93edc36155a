#pragma once
#include <cstdint>
#include <string>

namespace trv::console {

// The record tab's view of the engine: starting and stopping a recording,
// single snapshots, and what the grab worker reports of the incoming video.
class RecordingEngine {
public:
    virtual ~RecordingEngine() = default;

    virtual bool IsRecording() const = 0;
    // A stop is writing the buffered frames.
    virtual bool Stopping() const = 0;
    // A device and one of its inputs are selected.
    virtual bool InputSelected() const = 0;
    // Image files are named prefix + frame number + suffix; a frame limit of
    // -1 records until Stop.
    virtual void StartRecording(bool videoOn, int32_t formatCode, int32_t rateIndex, int32_t frameLimit,
                                const std::string& prefix, const std::string& suffix, bool audioOn,
                                const std::string& audioFileName) = 0;
    // Returns when the buffered frames are written, serving the GUI meanwhile.
    virtual void StopRecording() = 0;
    // The next frame that passes the save worker becomes a snapshot.
    virtual void RequestSnapshot() = 0;

    // The grab worker's colour space (0 RGB, 1 YCbCr 4:4:4, 2 YCbCr 4:2:2;
    // -1 without a grab worker), source frame rate in Hz and why it ended its
    // last capture (empty for none).
    virtual int32_t ColorSpace() const = 0;
    virtual double SourceFrameRate() const = 0;
    virtual std::string StopReason() const = 0;
    // Why the audio worker ended the current or last recording itself (its
    // file could not be created or written); empty when it did not.
    virtual std::string AudioStopReason() const = 0;
    // Posts an application message; its handler runs later in the GUI thread.
    virtual void PostAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace trv::console
