#pragma once
#include "edid/core/EntryInfo.h"

#include <cstdint>
#include <memory>
#include <string>

class ECEntry;

// The base of every block codec and of ECRootParser.
//
// A block codec derives from ECHelper and is created by its recogniser's
// ECBlockCodec::Create with (root entry, block index, length, working
// bytes, tree view); it builds its fields under the root entry, one
// ECEntry per field row, each row made with CreateEntryInfo. It is destroyed
// through the recogniser's ECBlockCodec::Release, never through this base,
// which is why the destructor here is protected and not virtual; mark codec
// classes final. Field rows are best written as tables of ECFieldRow
// (edid/core/ECFieldRow.h) whose closures are the codec's member functions.
class ECHelper {
public:
    // Forwards a codec message (EC_LEVEL_*) to the codec's block entry.
    virtual void Message(const std::string& text, int level) = 0;
    // Writes the block's display name into buffer (size characters, NUL
    // included); the default leaves it empty.
    virtual void GetName(char* buffer, int size);

    // A field descriptor; see EntryInfo. With an empty list the format
    // defaults to "%g" when flag bit 0x2 is set, else "%x" when bit 0x8 is set.
    static std::unique_ptr<EntryInfo> CreateEntryInfo(uint32_t flags, const std::string& name, ECDecoder decode,
                                                      ECEncoder encode, const std::string& hint,
                                                      const std::string& list);

protected:
    ECHelper() = default;
    ~ECHelper() = default;
    ECHelper(const ECHelper&) = delete;
    ECHelper& operator=(const ECHelper&) = delete;
};

// The base of a block codec whose fields hang from one block entry: its
// messages go to that entry's Message closure (and so to the collection's
// sink), and the block's name is the entry's name.
class ECBlockHelper : public ECHelper {
public:
    void Message(const std::string& text, int level) override;
    void GetName(char* buffer, int size) override;

    ECEntry* GetBlockEntry() const { return blockEntry_; }

protected:
    ECBlockHelper() = default;
    ~ECBlockHelper() = default;

    ECEntry* blockEntry_ = nullptr;  // the codec's subtree; the codec deletes it
};
