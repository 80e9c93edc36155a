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
    Param = param;
    Data = data;
    Info = info ? std::move(info) : std::make_unique<EntryInfo>();
    Parent = parent;
    Tree = tree;
    Message = ECMessageSink::Bind<&ECEntry::ForwardMessage>(this);

    if (Info->Decode.IsEmpty()) {
        Info->Decode = ECDecoder::Bind<&ECEntry::ComposeChildValues>(this);
        Info->Flags = ECT_KIND_GROUP | ECT_READ_ONLY;
    }
    if (Info->Encode.IsEmpty())
        Info->Flags |= ECT_READ_ONLY;

    // Checked before anything is registered, so a refused child leaves no
    // trace in the tree or the chain.
    if (parent && (parent->Info->Flags & ECT_EVENT_ONLY))
        throw ECException("AddChild(): Tried to create childs for ECT_EVENT_ONLY entry");

    if (tree && !(Info->Flags & ECT_EVENT_ONLY))
        Node = tree->AddNode(parent ? parent->Node : nullptr, Info->Name, this);

    if (parent) {
        AddChild(parent, this);
        parent->GetRoot()->AddToEncodeChain(this);
    } else {
        EncodeChain = std::make_unique<std::list<ECEntry*>>();
        Index = std::make_unique<ECDependencyIndex>();
        AddToEncodeChain(this);
    }

    Info->Cached = Info->Decode(Param, Data, *Info);
    if (Node && Tree)
        Tree->SetCaption(Node, Info->Name);
}

ECEntry::~ECEntry()
{
    while (HasChildren())
        delete Children->front();
    Children.reset();

    ECEntry* root = GetRoot();
    if (Dependencies && root->Index)
        for (const std::string& pattern : *Dependencies)
            root->Index->Remove(pattern, Seq);
    if (InChain)
        root->RemEncodeChain(this);
    if (!Parent) {
        // Only descendants can join a chain, and they are gone by now.
        EncodeChain.reset();
    } else {
        try {
            RemChild(Parent, this);
        } catch (const ECException&) {
            // The parent is being torn down and has dropped its list already.
        }
    }
    Dependencies.reset();
    if (Node && Tree)
        Tree->DeleteNode(Node);
    Node = nullptr;
}

ECEntry* ECEntry::GetRoot()
{
    ECEntry* e = this;
    while (e->Parent)
        e = e->Parent;
    return e;
}

ECEntry* ECEntry::GetChild(int i) const
{
    if (!Children || i < 0 || i >= static_cast<int>(Children->size()))
        return nullptr;
    return (*Children)[static_cast<size_t>(i)];
}

void ECEntry::AddToEncodeChain(ECEntry* member)
{
    if (!EncodeChain)
        return;
    member->ChainPos = EncodeChain->insert(EncodeChain->end(), member);
    member->InChain = true;
    member->Seq = NextSeq++;
}

void ECEntry::RemEncodeChain(ECEntry* member)
{
    if (!EncodeChain || !member->InChain)
        throw ECException("RemEncodeChain() failed: Encoder does not exist");
    for (ChainCursor* c : Cursors)
        if (c->Current == member)
            c->CurrentGone = true;
    EncodeChain->erase(member->ChainPos);
    member->InChain = false;
}

void AddChild(ECEntry* parent, ECEntry* child)
{
    if (parent->Info->Flags & ECT_EVENT_ONLY)
        throw ECException("AddChild(): Tried to create childs for ECT_EVENT_ONLY entry");
    if (!parent->Children)
        parent->Children = std::make_unique<std::vector<ECEntry*>>();
    parent->Children->push_back(child);
}

void RemChild(ECEntry* parent, ECEntry* child)
{
    if (!parent->Children)
        throw ECException("RemChild() called on object having no childred");
    auto& list = *parent->Children;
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
        delete entry->Children->front();
    entry->Children.reset();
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
