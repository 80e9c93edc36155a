#include "edid/core/ECEntry.h"

#include "edid/core/ECDependencyIndex.h"
#include "edid/core/ECEntryCursor.h"
#include "edid/core/ECException.h"
#include "edid/core/ECTreeView.h"

#include <algorithm>

ECEntry::ECEntry(ECTreeView* tree, ECEntry* parent, std::unique_ptr<EntryInfo> info, int32_t param, uint8_t* data,
                 ECRethink rethink)
{
    Init(tree, parent, std::move(info), param, data);
    Rethink = rethink;
}

ECEntry::ECEntry(ECTreeView* tree, ECEntry* parent, std::unique_ptr<EntryInfo> info, int32_t param, uint8_t* data)
{
    if (!parent)
        throw ECException("Tried Constructing Root node with child node constructor");
    Init(tree, parent, std::move(info), param, data);
}

void ECEntry::Init(ECTreeView* tree, ECEntry* parent, std::unique_ptr<EntryInfo> info, int32_t param, uint8_t* data)
{
    param_ = param;
    data_ = data;
    info_ = info ? std::move(info) : std::make_unique<EntryInfo>();
    parent_ = parent;
    tree_ = tree;
    Message = ECMessageSink::Bind<&ECEntry::ForwardMessage>(this);

    if (info_->Decode.IsEmpty()) {
        info_->Decode = ECDecoder::Bind<&ECEntry::ComposeChildValues>(this);
        info_->Flags = ECT_KIND_GROUP | ECT_READ_ONLY;
    }
    if (info_->Encode.IsEmpty())
        info_->Flags |= ECT_READ_ONLY;

    // Checked before anything is registered, so a refused child leaves no
    // trace in the tree or the chain.
    if (parent && (parent->info_->Flags & ECT_EVENT_ONLY))
        throw ECException("AddChild(): Tried to create childs for ECT_EVENT_ONLY entry");

    if (tree && !(info_->Flags & ECT_EVENT_ONLY))
        node_ = tree->AddNode(parent ? parent->node_ : nullptr, info_->Name, this);

    if (parent) {
        AddChild(parent, this);
        parent->GetRoot()->AddToEncodeChain(this);
    } else {
        encodeChain_ = std::make_unique<std::list<ECEntry*>>();
        index_ = std::make_unique<ECDependencyIndex>();
        AddToEncodeChain(this);
    }

    info_->Cached = info_->Decode(param_, data_, *info_);
    if (node_ && tree_)
        tree_->SetCaption(node_, info_->Name);
}

ECEntry::~ECEntry()
{
    while (HasChildren())
        delete children_->front();
    children_.reset();

    ECEntry* root = GetRoot();
    if (dependencies_ && root->index_)
        for (const std::string& pattern : *dependencies_)
            root->index_->Remove(pattern, seq_);
    if (inChain_)
        root->RemEncodeChain(this);
    if (!parent_) {
        // Only descendants can join a chain, and they are gone by now.
        encodeChain_.reset();
    } else {
        try {
            RemChild(parent_, this);
        } catch (const ECException&) {
            // The parent is being torn down and has dropped its list already.
        }
    }
    dependencies_.reset();
    if (node_ && tree_)
        tree_->DeleteNode(node_);
    node_ = nullptr;
}

ECEntry* ECEntry::GetRoot()
{
    ECEntry* e = this;
    while (e->parent_)
        e = e->parent_;
    return e;
}

ECEntry* ECEntry::GetChild(int i) const
{
    if (!children_ || i < 0 || i >= static_cast<int>(children_->size()))
        return nullptr;
    return (*children_)[static_cast<size_t>(i)];
}

void ECEntry::AddToEncodeChain(ECEntry* member)
{
    if (!encodeChain_)
        return;
    member->chainPos_ = encodeChain_->insert(encodeChain_->end(), member);
    member->inChain_ = true;
    member->seq_ = nextSeq_++;
}

void ECEntry::RemEncodeChain(ECEntry* member)
{
    if (!encodeChain_ || !member->inChain_)
        throw ECException("RemEncodeChain() failed: Encoder does not exist");
    for (ChainCursor* c : cursors_)
        if (c->Current == member)
            c->CurrentGone = true;
    encodeChain_->erase(member->chainPos_);
    member->inChain_ = false;
}

void AddChild(ECEntry* parent, ECEntry* child)
{
    if (parent->info_->Flags & ECT_EVENT_ONLY)
        throw ECException("AddChild(): Tried to create childs for ECT_EVENT_ONLY entry");
    if (!parent->children_)
        parent->children_ = std::make_unique<std::vector<ECEntry*>>();
    parent->children_->push_back(child);
}

void RemChild(ECEntry* parent, ECEntry* child)
{
    if (!parent->children_)
        throw ECException("RemChild() called on object having no childred");
    auto& list = *parent->children_;
    auto it = std::find(list.begin(), list.end(), child);
    if (it == list.end())
        throw ECException("RemChild() failed: Child does not exist");
    list.erase(it);
}

namespace {

bool SubtreeHasRethinkOnDepend(const ECEntry* e)
{
    if (e->GetFlags() & ECT_RETHINK_ON_DEPEND)
        return true;
    for (int i = 0; i < e->GetChildCount(); ++i)
        if (SubtreeHasRethinkOnDepend(e->GetChild(i)))
            return true;
    return false;
}

}  // namespace

void DeleteChilds(ECEntry* entry)
{
    for (int i = 0; i < entry->GetChildCount(); ++i)
        if (SubtreeHasRethinkOnDepend(entry->GetChild(i)))
            throw ECException(
                "DeleteChilds() failed: ECT_RETHINK_ON_DEPEND set for a node subject for deletion on "
                "codec tree change");
    while (entry->HasChildren())
        delete entry->children_->front();
    entry->children_.reset();
}

void CallRethinkFunction(ECEntry* entry)
{
    if (entry->Rethink.IsEmpty())
        throw ECException("CallRethinkFunction(): No rethink function specified for this entry");
    entry->Rethink(*entry);
    ECEntry::PropagateChange(entry);
}

void ECEntry::ForwardMessage(int level, const std::string& text)
{
    ECEntry* root = GetRoot();
    ECMessageSink sink = root->Message;
    if (sink.IsEmpty() || sink == ECMessageSink::Bind<&ECEntry::ForwardMessage>(this))
        return;
    // A root still on its default forwarder would only come back here.
    if (sink == ECMessageSink::Bind<&ECEntry::ForwardMessage>(root))
        return;
    sink(level, text);
}
