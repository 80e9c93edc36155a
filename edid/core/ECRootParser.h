#pragma once
#include "edid/core/ECBlockCodec.h"
#include "edid/core/ECHelper.h"

#include <cstdint>
#include <memory>
#include <string>

class ECEntry;
class ECTreeView;

// One block of the collection: its working bytes, their snapshot and the
// codec that shows them as fields under the collection's root entry.
class ECRootParser : public ECHelper {
public:
    // Copies the bytes and lets the first accepting recogniser build the
    // codec; throws ECException("Unrecognized block type") when none does.
    ECRootParser(ECEntry* rootEntry, int index, int length, const uint8_t* bytes, ECTreeView* tree,
                 const ECRecogniserList& recognisers);
    virtual ~ECRootParser();

    void Message(const std::string& text, int level) override;

    // With no buffer or size 0: the length; size below the length: 0 and no
    // copy; else copies the block and returns its length.
    int CopyBytes(uint8_t* buffer, int size) const;
    void Snapshot();
    std::string GetBlockName();

    int GetLength() const { return Length; }
    uint8_t* GetBytes() const { return Bytes.get(); }
    const uint8_t* GetSnapshotBytes() const { return SnapshotBytes.get(); }
    ECHelper* GetCodec() const { return Codec; }

private:
    std::unique_ptr<uint8_t[]> Bytes;
    std::unique_ptr<uint8_t[]> SnapshotBytes;
    int Length = 0;
    ECHelper* Codec = nullptr;  // owned; destroyed through Release
    ECEntry* RootEntry = nullptr;
    void (*Release)(ECHelper*) = nullptr;
};
