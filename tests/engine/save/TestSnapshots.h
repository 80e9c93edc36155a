#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "engine/records/SnapshotStore.h"

namespace trv {

// The engine's snapshot list as far as the worker sees it.
class TestSnapshots final : public SnapshotStore {
public:
    std::unique_ptr<SnapshotDescriptor> NewSnapshot() override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (list.size() >= kMaxSnapshots)
            return nullptr;
        return std::make_unique<SnapshotDescriptor>();
    }
    int AddSnapshot(std::unique_ptr<SnapshotDescriptor> snapshot) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (refuseAdd || list.size() >= kMaxSnapshots)
            return -1;
        list.push_back(std::move(snapshot));
        return static_cast<int>(list.size()) - 1;
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return list.size();
    }

    std::mutex lock;
    std::vector<std::unique_ptr<SnapshotDescriptor>> list;
    bool refuseAdd = false;  // as when another worker took the last place meanwhile
};

}  // namespace trv
