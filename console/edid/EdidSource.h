#pragma once

namespace trv::console {

// Where the EDID window finds the card: the source handle that the engine's
// video grab worker holds open. The window borrows it and never releases it.
class EdidSource {
public:
    virtual ~EdidSource() = default;
    // The open video source, or null while the worker holds none.
    virtual void* VideoSourceHandle() const = 0;
};

}  // namespace trv::console
