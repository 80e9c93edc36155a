#pragma once
#include <cstdint>
#include <memory>

class ECEntry;
class ECTreeView;

// The subtree of one 18-byte descriptor inside a CEA-861 block. It edits the
// block's descriptor image in place; the block re-packs on every change
// below the descriptor-count entry.
class CeaDescriptor {
public:
    virtual ~CeaDescriptor() = default;
};

// Creates the descriptor subtree for slot `position` under `parent`.
std::unique_ptr<CeaDescriptor> CreateCeaDescriptor(ECTreeView* tree, ECEntry* parent, int position, uint8_t* image);
