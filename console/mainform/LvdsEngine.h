#pragma once

namespace trv {
struct DeviceDescriptor;
}

namespace trv::console {

// The LVDS tab's view of the engine: the selected device, and the video
// source the grab worker holds, on which the tab sets the LVDS properties
// through the device API itself.
class LvdsEngine {
public:
    virtual ~LvdsEngine() = default;

    virtual const DeviceDescriptor* SelectedDevice() const = 0;
    // The grab worker's source once the workers run; nullptr otherwise.
    virtual void* GrabSourceHandle() const = 0;
};

}  // namespace trv::console
