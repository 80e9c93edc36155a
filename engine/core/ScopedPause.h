#pragma once
#include "engine/core/GenericThread.h"

namespace trv {

// The one way to pause a worker: holds it between two steps for the lifetime
// of the scope, so a setter changes the worker's data only while no step runs.
// Throws "Failed to pause thread ('<name>') - Thread stuck." when the worker
// does not come round within the pause time-out (GenericThread::Pause);
// nothing to hold before the start or after the end.
class ScopedPause {
public:
    explicit ScopedPause(GenericThread& thread) : thread_(thread) { thread_.Pause(); }
    ~ScopedPause() { thread_.Resume(); }
    ScopedPause(const ScopedPause&) = delete;
    ScopedPause& operator=(const ScopedPause&) = delete;

private:
    GenericThread& thread_;
};

}  // namespace trv
