#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/StateListener.h"

namespace trv {
class PreviewSurface;
class SnapshotStore;
struct SnapshotDescriptor;
}  // namespace trv

namespace trv::console {

class ImagingLender;

// What the preview window installs in the engine: the display worker's
// render-window request and size closures, and the callback the save and
// compare workers run when they added a snapshot. Empty ones clear them.
struct PreviewClosures {
    std::function<void(std::function<void()> repaint)> renderWindowRequest;
    std::function<void(int32_t width, int32_t height)> size;
    std::function<void()> snapshotAdded;
};

// The preview window's view of the engine: the display worker that feeds its
// render control, the engine's snapshots, and the grab and save workers'
// status texts. Every call runs in the GUI thread; before the engine has
// made its workers the worker calls do nothing and the status reads are empty.
class PreviewEngine {
public:
    virtual ~PreviewEngine() = default;

    // The display worker exists.
    virtual bool HasDisplay() const = 0;
    virtual void SetPreviewClosures(PreviewClosures closures) = 0;
    // The display worker's state listener; false when there is no display worker.
    virtual bool AddDisplayListener(StateCallback callback, void* data, uint64_t mask) = 0;
    virtual void RemoveDisplayListener(StateCallback callback, void* data) = 0;
    // The surface the preview graph draws into.
    virtual void SetRenderWindow(PreviewSurface* surface) = 0;
    // The graph lets go of the surface: no late picture reaches it after this.
    virtual void ReleasePreview() = 0;
    // The size the pictures come at.
    virtual void SetPreviewSize(int32_t width, int32_t height) = 0;
    // An analyser export holds frames.
    virtual bool SharedResourcesInUse() const = 0;

    // Snapshots: one name per line, each between prefix and suffix.
    virtual std::string GetSnapshotNames(const std::string& prefix, const std::string& suffix) const = 0;
    virtual SnapshotDescriptor* GetSnapshot(int index) const = 0;
    virtual void DeleteSnapshot(int index) = 0;
    virtual SnapshotStore& Snapshots() = 0;
    // The save worker's imaging binding for the image loader; none before
    // the engine has its save worker.
    virtual ImagingLender* Imaging() = 0;
    // The next frame that passes the save worker becomes a snapshot.
    virtual void RequestSnapshot() = 0;
    // Writes a snapshot in a RECORD_FORMAT_* with the save worker paused.
    virtual bool SaveSnapshot(const SnapshotDescriptor& snapshot, int32_t code, const std::string& fileName) = 0;
    // The pixel compare's view mode (0 live, 1 pixel analysis, 2 accumulated errors).
    virtual void SetCompareMode(int32_t mode) = 0;

    // The grab and save workers exist.
    virtual bool HasCaptureWorkers() const = 0;
    virtual std::string FormatText() const = 0;
    virtual std::string RateText() const = 0;
    virtual bool RecordMode() const = 0;
    virtual bool Capturing() const = 0;
    virtual std::string SaverStatusText() const = 0;
};

}  // namespace trv::console
