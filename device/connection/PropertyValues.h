#pragma once
// The values a connection keeps for its stored properties: settings until
// they are committed or used, measurements from the last group update.
#include "device/connection/PropertyTable.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace trv::dev {

class PropertyValues {
public:
    static constexpr int kMaxCards = 4;

    // Every stored row not yet known starts at its default, on every card.
    void AddTable(PropertyTable table);

    bool Has(int id) const;
    // 0 for an id that is not kept.
    int64_t Get(int id, int card = 0) const;
    void Set(int id, int64_t value, int card = 0);
    // Zeroes the measured values of one group.
    void ClearGroup(int group);

    // The transfer of a stored property whose checks passed: a get writes
    // the kept value(s), a set records them. 0.
    int Transfer(const PropertyDescriptor& property, int size, void* buffer, int mode, int cardCount);

private:
    struct Entry {
        int id;
        int group;
        bool measured;
        std::array<int64_t, kMaxCards> values;
    };
    Entry* Find(int id);
    const Entry* Find(int id) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace trv::dev
