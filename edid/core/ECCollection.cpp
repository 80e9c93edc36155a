#include "edid/core/ECCollection.h"

#include "edid/core/ECCollectionViews.h"
#include "edid/core/ECException.h"
#include "edid/core/ECFormat.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kMaxLogLines = 1024;

std::atomic<int> g_collectionCounter{0};
std::atomic<int> g_versionMajor{0};
std::atomic<int> g_versionMinor{0};
std::atomic<int> g_versionBuild{0};

}  // namespace

void ECSetPublishedCodecVersion(int major, int minor, int build)
{
    g_versionMajor = major;
    g_versionMinor = minor;
    g_versionBuild = build;
}

ECCollection::ECCollection(ECMessageSink sink, ECRecogniserList recognisers)
    : outSink_(sink), recognisers_(std::move(recognisers))
{
    CreateEntries();
    root_->Message = sink;
}

ECCollection::ECCollection(ECTreeView* tree, ECBlockListDialog* dialog, ECLogList* log, ECMessageSink sink,
                           ECRecogniserList recognisers)
    : treeView_(tree), logList_(log), blockListDialog_(dialog), outSink_(sink), recognisers_(std::move(recognisers))
{
    CreateEntries();
    root_->Message = ECMessageSink::Bind<&ECCollection::OnMessage>(this);
}

void ECCollection::CreateEntries()
{
    const int number = ++g_collectionCounter;
    auto rootInfo =
        ECHelper::CreateEntryInfo(ECT_KIND_GROUP | ECT_KEY_NAME | ECT_READ_ONLY, ECFormat("Collection %d", number),
                                  ECDecoder::Bind<&ECCollection::DescribeCodec>(this), ECEncoder(), "", ":");
    root_ = std::make_unique<ECEntry>(treeView_, nullptr, std::move(rootInfo), 0, nullptr,
                                      ECRethink::Bind<&ECCollection::NoRethink>(this));
    auto countInfo = ECHelper::CreateEntryInfo(
        ECT_KIND_ACTION, "Blocks in collection", ECDecoder::Bind<&ECCollection::DecodeBlockCount>(this),
        ECEncoder::Bind<&ECCollection::EditBlockList>(this), "Click set to change config", "");
    blockCountEntry_ = ECEntry::NewChild(treeView_, root_.get(), std::move(countInfo), 0, nullptr);
}

ECCollection::~ECCollection()
{
    while (!blocks_.empty())
        blocks_.erase(blocks_.begin());
    root_.reset();
}

ECRootParser* ECCollection::GetBlock(int i) const
{
    if (i < 0 || i >= GetBlockCount())
        return nullptr;
    return blocks_[static_cast<size_t>(i)].get();
}

int ECCollection::AddBlock(const uint8_t* bytes, int length)
{
    if (!bytes || length <= 0 || GetBlockCount() >= kMaxBlocks ||
        std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; }))
        return -1;
    if (loadDepth_ == 0)
        return AppendBlock(bytes, length, true);
    const int firstEntry = root_->GetChildCount();
    const int index = AppendBlock(bytes, length, false);
    if (index >= 0) {
        if (loadFirstBlock_ < 0) {
            loadFirstBlock_ = index;
            loadFirstEntry_ = firstEntry;
        }
        loadPending_.emplace_back(bytes, bytes + length);
    }
    return index;
}

int ECCollection::AppendBlock(const uint8_t* bytes, int length, bool evaluate)
{
    std::unique_ptr<ECRootParser> parser;
    const int firstNew = root_->GetChildCount();
    try {
        parser = std::make_unique<ECRootParser>(root_.get(), GetBlockCount(), length, bytes, treeView_, recognisers_);
    } catch (...) {
        return -1;
    }
    blocks_.push_back(std::move(parser));
    const int index = GetBlockCount() - 1;
    if (!evaluate)
        return index;
    try {
        CatchUp(firstNew);
    } catch (...) {
        // A structural fault while the tree catches up refuses the block.
        blocks_.pop_back();
        try {
            blockCountEntry_->SetValue(ECVariant::OfInt(-1));
        } catch (...) {
        }
        return -1;
    }
    return index;
}

void ECCollection::CatchUp(int firstEntry)
{
    blockCountEntry_->SetValue(ECVariant::OfInt(-1));
    // The fields of the blocks already here were evaluated when they came and
    // have followed every change since (the count's above included); only the
    // new blocks' fields catch up, so a load of n blocks costs O(n), not O(n^2).
    for (int i = firstEntry; i < root_->GetChildCount(); ++i)
        ECEntry::ReevaluateBranch(root_->GetChild(i));
}

void ECCollection::BeginLoad()
{
    ++loadDepth_;
}

void ECCollection::EndLoad()
{
    if (loadDepth_ == 0 || --loadDepth_ > 0 || loadFirstBlock_ < 0)
        return;
    const int firstBlock = loadFirstBlock_;
    const int firstEntry = loadFirstEntry_;
    std::vector<std::vector<uint8_t>> pending = std::move(loadPending_);
    loadFirstBlock_ = loadFirstEntry_ = -1;
    loadPending_.clear();
    try {
        CatchUp(firstEntry);
    } catch (...) {
        // Some block cannot catch up: add the load's blocks one by one again,
        // so that only that block is refused, as without a load.
        while (GetBlockCount() > firstBlock)
            blocks_.pop_back();
        for (const auto& block : pending)
            AppendBlock(block.data(), static_cast<int>(block.size()), true);
        try {
            blockCountEntry_->SetValue(ECVariant::OfInt(-1));
        } catch (...) {
        }
    }
}

void ECCollection::ClearBlocks()
{
    loadFirstBlock_ = loadFirstEntry_ = -1;
    loadPending_.clear();
    while (!blocks_.empty())
        blocks_.erase(blocks_.begin());
    blockCountEntry_->SetValue(ECVariant::OfInt(-1));
}

void ECCollection::SnapshotBlocks()
{
    for (auto& b : blocks_)
        b->Snapshot();
}

void ECCollection::OnMessage(int level, const std::string& text)
{
    if (!logList_)
        throw ECException("Message without log component");
    std::string prefix;
    bool add = true;
    switch (level) {
        case EC_LEVEL_ERROR:
            prefix = "Error: ";
            break;
        case EC_LEVEL_WARNING:
            prefix = "Warning: ";
            break;
        case EC_LEVEL_INFORMATION:
            prefix = "Information: ";
            break;
        case EC_LEVEL_PLAIN:
            break;
        default:
            add = false;
            break;
    }
    if (add) {
        std::vector<std::string> lines = ECSplitLines(prefix + text);
        if (lines.empty())
            lines.emplace_back();  // an empty message still shows as a line
        for (const std::string& line : lines)
            logList_->Append(line);
    }
    if (!outSink_.IsEmpty())
        outSink_(level, text);
    while (logList_->Count() > kMaxLogLines)
        logList_->DeleteFirst();
    logList_->SelectLast();
}

ECVariant ECCollection::DescribeCodec(int32_t, uint8_t*, EntryInfo&)
{
    ECVariant v;
    v.Text = ECFormat("Marovek E-EDID Codec=V%d.%d.%d\r\nBlocks in collection=%d", g_versionMajor.load(),
                      g_versionMinor.load(), g_versionBuild.load(), GetBlockCount());
    return v;
}

ECVariant ECCollection::DecodeBlockCount(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfInt(GetBlockCount());
}

void ECCollection::EditBlockList(int32_t, uint8_t*, EntryInfo&, const ECVariant& value)
{
    if (value.Int == -1)
        return;
    if (blockListDialog_)
        blockListDialog_->Run(*this);
}

void ECCollection::NoRethink(ECEntry&) {}
