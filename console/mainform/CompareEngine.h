#pragma once
#include <cstdint>
#include <string>

namespace trv {
struct DeviceDescriptor;
}

namespace trv::console {

// The frame-compare tab's view of the engine: starting and stopping its
// compare, the snapshots that can serve as the reference, and the selected
// device.
class CompareEngine {
public:
    virtual ~CompareEngine() = default;

    // False, after the engine's own error box, when the compare cannot start.
    virtual bool StartCompare(bool crcCompare, bool useReference, bool pixelCompare, bool highlight,
                              bool saveErrorImages, int snapshotIndex, uint16_t maskR, uint16_t maskG,
                              uint16_t maskB) = 0;
    virtual void StopCompare() = 0;
    // One snapshot name per line, each between prefix and suffix.
    virtual std::string GetSnapshotNames(const std::string& prefix, const std::string& suffix) const = 0;
    virtual const DeviceDescriptor* SelectedDevice() const = 0;
};

}  // namespace trv::console
