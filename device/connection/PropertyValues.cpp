#include "device/connection/PropertyValues.h"

#include "device/connection/PropertyChecker.h"

#include <algorithm>

namespace trv::dev {

void PropertyValues::AddTable(PropertyTable table)
{
    std::lock_guard lock(mutex_);
    for (const PropertyDescriptor& row : table) {
        if (!row.Stored() || Find(row.id))
            continue;
        Entry entry{row.id, row.group, row.access == PropertyAccess::ReadOnly, {}};
        entry.values.fill(row.defaultValue);
        entries_.push_back(entry);
    }
}

PropertyValues::Entry* PropertyValues::Find(int id)
{
    for (Entry& entry : entries_)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const PropertyValues::Entry* PropertyValues::Find(int id) const
{
    return const_cast<PropertyValues*>(this)->Find(id);
}

bool PropertyValues::Has(int id) const
{
    std::lock_guard lock(mutex_);
    return Find(id) != nullptr;
}

int64_t PropertyValues::Get(int id, int card) const
{
    std::lock_guard lock(mutex_);
    const Entry* entry = Find(id);
    if (!entry || card < 0 || card >= kMaxCards)
        return 0;
    return entry->values[static_cast<std::size_t>(card)];
}

void PropertyValues::Set(int id, int64_t value, int card)
{
    std::lock_guard lock(mutex_);
    Entry* entry = Find(id);
    if (entry && card >= 0 && card < kMaxCards)
        entry->values[static_cast<std::size_t>(card)] = value;
}

void PropertyValues::ClearGroup(int group)
{
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_)
        if (entry.measured && entry.group == group)
            entry.values.fill(0);
}

int PropertyValues::Transfer(const PropertyDescriptor& property, int size, void* buffer, int mode, int cardCount)
{
    std::lock_guard lock(mutex_);
    Entry* entry = Find(property.id);
    if (!entry)
        return 0;
    const int count = std::min(TransferCount(property, size, cardCount), kMaxCards);
    for (int i = 0; i < count; ++i) {
        int64_t& value = entry->values[static_cast<std::size_t>(i)];
        if (mode == PROP_MODE_GET) {
            WritePropertyValue(property, buffer, i, value);
        } else {
            value = ReadPropertyValue(property, buffer, i);
            if (property.rule == ValueRule::Low16)
                value &= 0xFFFF;
        }
    }
    return 0;
}

}  // namespace trv::dev
