#pragma once
#include <memory>

#include "engine/records/SnapshotDescriptor.h"

namespace trv {

// The engine's snapshot list as the workers see it. The save and compare
// workers add from their steps while the GUI thread reads and deletes, so
// every operation is safe from any thread.
class SnapshotStore {
public:
    static constexpr int kMaxSnapshots = 51;

    virtual ~SnapshotStore() = default;

    // A new zeroed record, not yet listed; none when the list is full.
    virtual std::unique_ptr<SnapshotDescriptor> NewSnapshot() = 0;
    // Lists the record and returns its index; -1 when the list is full (two
    // workers may both have got a record), and the record is freed.
    virtual int AddSnapshot(std::unique_ptr<SnapshotDescriptor> snapshot) = 0;
};

}  // namespace trv
