#include "device/pci/SharedLookupTable.h"

#include <cstring>

#include "device/pci/LittleEndian.h"

namespace trv::dev {

void LookupTableEntry::Encode(uint8_t* out) const
{
    std::memset(out, 0, kSize);
    out[0] = used ? 1 : 0;
    le::Put32(out + 1, static_cast<uint32_t>(recordSize));
    size_t n = name.size() < kNameChars - 1 ? name.size() : kNameChars - 1;
    for (size_t i = 0; i < n; ++i)
        le::Put16(out + 5 + 2 * i, static_cast<uint16_t>(name[i]));
}

bool LookupTableEntry::Decode(const uint8_t* in, LookupTableEntry* out)
{
    LookupTableEntry e;
    e.used = in[0] != 0;
    e.recordSize = static_cast<int32_t>(le::Get32(in + 1));
    bool terminated = false;
    for (uint32_t i = 0; i < kNameChars; ++i) {
        char16_t c = static_cast<char16_t>(le::Get16(in + 5 + 2 * i));
        if (c == 0) {
            terminated = true;
            break;
        }
        e.name.push_back(c);
    }
    if (e.used &&
        (!terminated || e.name.empty() || e.recordSize <= 0 || e.recordSize > SharedLookupTable::kMaxRecordSize))
        return false;
    *out = std::move(e);
    return true;
}

SharedLookupTable::SharedLookupTable(const std::string& prefix)
    : SharedMemory(prefix + ".SharedLookupTable", kDataSize, trv::ipc::SharedRegion::Join::KeepInitLock)
{
    mutex_ = std::make_unique<SharedMutex>(prefix + "SharedLookupTable.Mutex");
    if (Creator())
        WriteHeader();
}

void SharedLookupTable::WriteHeader()
{
    MutexRequest lock(mutex_.get());
    le::Put32(Data() + 0, kDataSize);
    le::Put32(Data() + 4, kEntryCount);
    le::Put32(Data() + 8, LookupTableEntry::kSize);
}

bool SharedLookupTable::TakeOver()
{
    if (!SharedMemory::TakeOver())
        return false;
    WriteHeader();
    return true;
}

int SharedLookupTable::FindFreeEntry()
{
    MutexRequest lock(mutex_.get());
    for (int i = 0; i < kEntryCount; ++i) {
        if (EntryAt(i)[0] == 0)
            return i;
    }
    return -1;
}

bool SharedLookupTable::WriteEntry(int index, const LookupTableEntry& entry)
{
    if (index < 0 || index >= kEntryCount)
        return false;
    uint8_t bytes[LookupTableEntry::kSize];
    entry.Encode(bytes);
    MutexRequest lock(mutex_.get());
    uint8_t* at = EntryAt(index);
    // The used byte goes last, so a reader never takes a half-written entry.
    std::memcpy(at + 1, bytes + 1, LookupTableEntry::kSize - 1);
    at[0] = 1;
    return true;
}

bool SharedLookupTable::ReadEntry(int index, LookupTableEntry* entry)
{
    if (index < 0 || index >= kEntryCount)
        return false;
    uint8_t bytes[LookupTableEntry::kSize];
    {
        MutexRequest lock(mutex_.get());
        std::memcpy(bytes, EntryAt(index), LookupTableEntry::kSize);
    }
    if (!LookupTableEntry::Decode(bytes, entry))
        *entry = LookupTableEntry{};
    return true;
}

}  // namespace trv::dev
