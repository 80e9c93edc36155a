#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "device/pci/SharedMemory.h"
#include "device/pci/SharedMutex.h"

namespace trv::dev {

// One entry of the cross-process device table as it stands in shared memory
// (525 bytes: used byte, int32 record size, UTF-16 name of 260 characters).
struct LookupTableEntry {
    static constexpr uint32_t kSize = 525;
    static constexpr uint32_t kNameChars = 260;

    bool used = false;
    int32_t recordSize = 0;
    std::u16string name;  // at most kNameChars - 1 characters

    void Encode(uint8_t* out) const;  // kSize bytes
    // False when the bytes do not hold a well-formed entry (no terminator in
    // the name field, a record size no published record can have).
    static bool Decode(const uint8_t* in, LookupTableEntry* out);
};

// The device table: 32 entries in named shared memory with a named mutex.
//
// Every process keeps the table's init lock from the constructor until
// FinishInit, a reader too: its entries name the cards' shared objects, which
// live only while some process holds them. The last process out takes the
// lock again (HoldForTeardown) before it lets go of its cards, so a reader
// either finds every card's object still there, or waits and finds the table
// gone and probes afresh, or gives up with the busy error.
class SharedLookupTable : public SharedMemory {
public:
    static constexpr uint32_t kDataSize = 16812;
    static constexpr int kEntryCount = 32;
    // Largest record a shared object may publish; anything larger read from
    // the table is taken as damage.
    static constexpr int32_t kMaxRecordSize = 65536;

    explicit SharedLookupTable(const std::string& prefix);

    // Becomes the table's creator, empty with its header, once no other
    // process uses it (see SharedMemory::TakeOver).
    bool TakeOver();

    int FindFreeEntry();
    bool WriteEntry(int index, const LookupTableEntry& entry);
    // False outside 0..31; a malformed entry reads as free.
    bool ReadEntry(int index, LookupTableEntry* entry);

private:
    void WriteHeader();
    uint8_t* EntryAt(int index) const { return Data() + 12 + size_t(index) * LookupTableEntry::kSize; }

    std::unique_ptr<SharedMutex> mutex_;
};

}  // namespace trv::dev
