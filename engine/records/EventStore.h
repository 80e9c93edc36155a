#pragma once
#include "engine/records/LinkEventRecord.h"

namespace trv {

// The engine's link-event list as the event grab worker sees it.
class EventStore {
public:
    virtual ~EventStore() = default;

    // Takes a record from the event pool, copies the event into it and lists
    // it, all under the event lock, so that a concurrent clear never hands
    // the same block out twice. False when no record could be had.
    virtual bool AppendEvent(const LinkEventRecord& event) = 0;
};

}  // namespace trv
