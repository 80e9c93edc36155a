#pragma once

namespace trv::console {

// What the link status window borrows from the engine: the source handles
// that its video and audio grab workers hold. The window never opens or
// releases a handle itself.
class LinkStatusSources {
public:
    virtual ~LinkStatusSources() = default;

    // False while there is no engine yet, or it lacks its video or its audio
    // grab worker.
    virtual bool GrabWorkersExist() const = 0;
    // The open handles, or null while the worker holds none.
    virtual void* VideoSourceHandle() const = 0;
    virtual void* AudioSourceHandle() const = 0;
};

}  // namespace trv::console
