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

    int GetLength() const { return length_; }
    uint8_t* GetBytes() const { return bytes_.get(); }
    const uint8_t* GetSnapshotBytes() const { return snapshotBytes_.get(); }
    ECHelper* GetCodec() const { return codec_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    std::unique_ptr<uint8_t[]> snapshotBytes_;
    int length_ = 0;
    ECHelper* codec_ = nullptr;  // owned; destroyed through Release
    ECEntry* rootEntry_ = nullptr;
    void (*release_)(ECHelper*) = nullptr;
};
