#pragma once
#include "edid/core/ECBlockCodec.h"
#include "edid/core/ECEntry.h"
#include "edid/core/ECRootParser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ECBlockListDialog;
class ECLogList;
class ECTreeView;

// The codec version the root entry shows; EC_EmbedInWindow publishes it.
void ECSetPublishedCodecVersion(int major, int minor, int build);

// The ordered list of blocks of one EDID and the root of their field tree.
// The root's path is ":" and its child ":/Blocks in collection" changes with
// the block count, so block fields can depend on either.
class ECCollection {
public:
    // The most blocks a collection holds, loaded from a file or added one by
    // one: 32768 bytes, what the file loader has always taken.
    static constexpr int kMaxBlocks = 256;

    // Without window: codec messages go straight to sink.
    ECCollection(ECMessageSink sink, ECRecogniserList recognisers);
    // With window: messages go to the log list, then to sink.
    ECCollection(ECTreeView* tree, ECBlockListDialog* dialog, ECLogList* log, ECMessageSink sink,
                 ECRecogniserList recognisers);
    ~ECCollection();

    ECCollection(const ECCollection&) = delete;
    ECCollection& operator=(const ECCollection&) = delete;

    // Index of the new block, or -1 when it is all zero, no codec takes it or
    // the collection holds kMaxBlocks already.
    int AddBlock(const uint8_t* bytes, int length);
    // Brackets the adds of a whole EDID (a file load): the blocks' fields
    // catch up with the collection once, at EndLoad, instead of after every
    // block. The end result is the same as adding them one by one.
    void BeginLoad();
    void EndLoad();
    void ClearBlocks();
    int GetBlockCount() const { return static_cast<int>(Blocks.size()); }
    ECRootParser* GetBlock(int i) const;
    void SnapshotBlocks();

    // The log sink of a collection with window.
    void OnMessage(int level, const std::string& text);

    ECEntry* GetRoot() const { return Root.get(); }
    ECEntry* GetBlockCountEntry() const { return BlockCountEntry; }
    ECTreeView* GetTreeView() const { return TreeView; }

private:
    void CreateEntries();
    // Index of the new block; with evaluate, its fields catch up at once.
    int AppendBlock(const uint8_t* bytes, int length, bool evaluate);
    // The count follows the blocks, then the root's children from firstEntry
    // (the new blocks) get their first evaluation.
    void CatchUp(int firstEntry);
    ECVariant DescribeCodec(int32_t param, uint8_t* data, EntryInfo& info);
    ECVariant DecodeBlockCount(int32_t param, uint8_t* data, EntryInfo& info);
    void EditBlockList(int32_t param, uint8_t* data, EntryInfo& info, const ECVariant& value);
    void NoRethink(ECEntry& entry);

    std::vector<std::unique_ptr<ECRootParser>> Blocks;
    std::unique_ptr<ECEntry> Root;
    ECEntry* BlockCountEntry = nullptr;
    ECTreeView* TreeView = nullptr;
    ECLogList* LogList = nullptr;
    ECBlockListDialog* BlockListDialog = nullptr;
    ECMessageSink OutSink;
    ECRecogniserList Recognisers;
    // While a load runs: the blocks added since it began, to be evaluated.
    int LoadDepth = 0;
    int LoadFirstBlock = -1;
    int LoadFirstEntry = -1;
    std::vector<std::vector<uint8_t>> LoadPending;
};
