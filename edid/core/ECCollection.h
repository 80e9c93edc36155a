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
    int GetBlockCount() const { return static_cast<int>(blocks_.size()); }
    ECRootParser* GetBlock(int i) const;
    void SnapshotBlocks();

    // The log sink of a collection with window.
    void OnMessage(int level, const std::string& text);

    ECEntry* GetRoot() const { return root_.get(); }
    ECEntry* GetBlockCountEntry() const { return blockCountEntry_; }
    ECTreeView* GetTreeView() const { return treeView_; }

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

    std::vector<std::unique_ptr<ECRootParser>> blocks_;
    std::unique_ptr<ECEntry> root_;
    ECEntry* blockCountEntry_ = nullptr;
    ECTreeView* treeView_ = nullptr;
    ECLogList* logList_ = nullptr;
    ECBlockListDialog* blockListDialog_ = nullptr;
    ECMessageSink outSink_;
    ECRecogniserList recognisers_;
    // While a load runs: the blocks added since it began, to be evaluated.
    int loadDepth_ = 0;
    int loadFirstBlock_ = -1;
    int loadFirstEntry_ = -1;
    std::vector<std::vector<uint8_t>> loadPending_;
};
