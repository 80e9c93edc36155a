#pragma once
#include "engine/core/GenericThread.h"

namespace trv {

// Holds a worker between two steps for the lifetime of the scope, so a setter
// changes the worker's data only while no step runs.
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
