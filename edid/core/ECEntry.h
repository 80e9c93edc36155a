#pragma once
#include "edid/core/ECClosure.h"
#include "edid/core/ECTypes.h"
#include "edid/core/EntryInfo.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class ECDependencyIndex;
class ECEntry;
class ECTreeView;
struct ECTreeNode;
// The codec window's quick-config pop-up menu (ECQuickConfigMenu.h).
class ECQuickConfigMenu;

// Rebuilds an entry's children or recomputes bytes after a change.
using ECRethink = ECClosure<void(ECEntry&)>;
// A message sink: (level EC_LEVEL_*, text).
using ECMessageSink = ECClosure<void(int, const std::string&)>;
// Called by a quick-config menu item with the entry whose bytes it rewrote.
using ECApplied = ECClosure<void(ECEntry&)>;
// Fills the quick-config menu of an ECT_QUICK_CONFIG entry.
using ECQuickConfig = ECClosure<void(ECQuickConfigMenu&, ECApplied)>;

// One node of the field tree: a field descriptor bound to a place in a
// block's working bytes.
//
// Ownership: a root (no parent) is owned by whoever created it; every other
// entry belongs to its parent from the moment it is constructed and is
// destroyed with it or by DeleteChilds. Create children with `new` (or
// ECEntry::NewChild) and never delete them yourself.
//
// Paths: the component of an entry is its Name, or its List text with
// ECT_KEY_NAME; a path joins the components from the root down with "/".
// Dependencies are path patterns ("*" and "?"; a pattern that starts with "*"
// and is longer than one character may reach across "/"). When an entry is
// set, every entry whose pattern matches the changed path is re-evaluated,
// and the change spreads on from each entry whose value changed.
class ECEntry {
public:
    // Root or rethinking form; parent may be null, then this is a root.
    ECEntry(ECTreeView* tree, ECEntry* parent, std::unique_ptr<EntryInfo> info, int32_t param, uint8_t* data,
            ECRethink rethink);
    // Child form; throws when parent is null.
    ECEntry(ECTreeView* tree, ECEntry* parent, std::unique_ptr<EntryInfo> info, int32_t param, uint8_t* data);
    virtual ~ECEntry();

    ECEntry(const ECEntry&) = delete;
    ECEntry& operator=(const ECEntry&) = delete;

    static ECEntry* NewChild(ECTreeView* tree, ECEntry* parent, std::unique_ptr<EntryInfo> info, int32_t param,
                             uint8_t* data)
    {
        return new ECEntry(tree, parent, std::move(info), param, data);
    }

    // Descriptor values.
    uint32_t GetFlags() const { return info_->Flags; }
    uint32_t GetKind() const { return info_->Flags & ECT_KIND_MASK; }
    const std::string& GetName() const { return info_->Name; }
    const std::string& GetHint() const { return info_->Hint; }
    const std::string& GetListText() const { return info_->List; }
    EntryInfo& GetInfo() { return *info_; }
    const EntryInfo& GetInfo() const { return *info_; }
    int32_t GetParam() const { return param_; }
    uint8_t* GetData() const { return data_; }
    ECTreeNode* GetNode() const { return node_; }

    // Tree.
    ECEntry* GetParent() const { return parent_; }
    ECEntry* GetRoot();
    bool HasChildren() const { return children_ && !children_->empty(); }
    int GetChildCount() const { return children_ ? static_cast<int>(children_->size()) : 0; }
    ECEntry* GetChild(int i) const;
    // Root only: every entry of the tree in creation order, the root first.
    const std::list<ECEntry*>* GetEncodeChain() const { return encodeChain_.get(); }
    const std::vector<std::string>* GetDependencies() const { return dependencies_.get(); }

    // Values and their texts.
    ECVariant GetValue();
    std::string GetIntText();
    std::string GetRealText();
    std::string GetBitText();
    std::string GetSelectionText();
    std::string GetChildText();
    // The value text of this entry's kind (what a tree or grid shows).
    std::string GetKindText();

    // Paths.
    std::string GetPath() const;
    ECEntry* FindByPath(const std::string& pattern);
    static bool MatchPattern(const std::string& pattern, const std::string& path);
    static bool MatchWildcard(const std::string& pattern, const std::string& path, int mode);

    // Change.
    void SetValue(const ECVariant& value);
    void Reencode();
    void AddDependency(const std::string& pattern);
    static bool Reevaluate(ECEntry* entry, ECEntry* origin);
    static void ReevaluateSubtree(ECEntry* entry);
    // One step of ReevaluateSubtree: the entry's subtree, then the entry.
    static void ReevaluateBranch(ECEntry* entry);
    static void PropagateChange(ECEntry* origin);

    // The default decoder of an entry without one: its children as lines.
    ECVariant ComposeChildValues(int32_t param, uint8_t* data, EntryInfo& info);
    // The default Message closure: hands the message to the root's sink.
    void ForwardMessage(int level, const std::string& text);

    // Closures a codec or owner sets after construction.
    ECRethink Rethink;
    ECMessageSink Message;
    ECQuickConfig QuickConfig;

    friend void AddChild(ECEntry* parent, ECEntry* child);
    friend void RemChild(ECEntry* parent, ECEntry* child);
    friend void DeleteChilds(ECEntry* entry);
    friend void CallRethinkFunction(ECEntry* entry);

    // Internal: a propagation walk in progress (ECEntryCursor.h).
    struct ChainCursor;

private:
    void Init(ECTreeView* tree, ECEntry* parent, std::unique_ptr<EntryInfo> info, int32_t param, uint8_t* data);
    void AddToEncodeChain(ECEntry* member);
    void RemEncodeChain(ECEntry* member);
    std::string ComposedText();

    ECTreeView* tree_ = nullptr;
    ECTreeNode* node_ = nullptr;
    std::unique_ptr<std::list<ECEntry*>> encodeChain_;
    std::unique_ptr<std::vector<ECEntry*>> children_;
    std::unique_ptr<EntryInfo> info_;
    ECEntry* parent_ = nullptr;
    std::unique_ptr<std::vector<std::string>> dependencies_;
    int32_t param_ = 0;
    uint8_t* data_ = nullptr;

    // Where this entry sits in its root's encode chain, and its place in
    // creation order (the chain's order).
    std::list<ECEntry*>::iterator chainPos_;
    bool inChain_ = false;
    uint64_t seq_ = 0;
    // Root only: the next creation number, the dependency patterns of the
    // tree, and the propagation walks in progress (told when members leave).
    uint64_t nextSeq_ = 0;
    std::unique_ptr<ECDependencyIndex> index_;
    std::vector<ChainCursor*> cursors_;
};

// List upkeep; structural faults throw ECException with their fixed texts.
void AddChild(ECEntry* parent, ECEntry* child);
void RemChild(ECEntry* parent, ECEntry* child);
// Destroys every child with its subtree; refuses (throws, deleting nothing)
// when an entry to delete carries ECT_RETHINK_ON_DEPEND.
void DeleteChilds(ECEntry* entry);
// Runs the entry's rethink closure and then spreads the change.
void CallRethinkFunction(ECEntry* entry);
