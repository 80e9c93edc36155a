#include "edid/api/ECPrimary.h"

#include "edid/api/ECPrompts.h"
#include "edid/api/ECWindow.h"
#include "edid/api/ECStandardRecognisers.h"

#include <atomic>

namespace {

std::atomic<ECWindowFactory> g_windowFactory{nullptr};

}  // namespace

void ECSetWindowFactory(ECWindowFactory factory)
{
    g_windowFactory = factory;
}

ECWindowFactory ECGetWindowFactory()
{
    return g_windowFactory.load();
}

ECPrimary::ECPrimary(int flags)
{
    ECWindowFactory factory = ECGetWindowFactory();
    if (flags < 0 && factory)
        Window = factory();
    Build(ECStandardRecognisers());
}

ECPrimary::ECPrimary(std::unique_ptr<ECWindow> window, ECRecogniserList recognisers) : Window(std::move(window))
{
    Build(std::move(recognisers));
}

void ECPrimary::Build(ECRecogniserList recognisers)
{
    const ECMessageSink sink = ECMessageSink::Bind<&ECPrimary::OnCodecMessage>(this);
    if (Window) {
        Collection = std::make_unique<ECCollection>(Window->TreeView(), Window->BlockListDialog(), Window->LogList(),
                                                    sink, std::move(recognisers));
        Window->SetCollection(Collection.get());
        Window->OnLoadBlocks = ECClosure<void(const std::string&)>::Bind<&ECPrimary::LoadBlocksFromFile>(this);
        Window->OnSaveBlocks = ECClosure<void(const std::string&)>::Bind<&ECPrimary::SaveBlocksToFile>(this);
        Window->OnWriteEdid = ECClosure<void()>::Bind<&ECPrimary::RequestWriteEdid>(this);
        Window->OnReadEdid = ECClosure<void()>::Bind<&ECPrimary::RequestReadEdid>(this);
    } else {
        Collection = std::make_unique<ECCollection>(sink, std::move(recognisers));
    }
}

ECPrimary::~ECPrimary()
{
    if (Window)
        Window->SetCollection(nullptr);
    Collection.reset();
    Window.reset();
}

void ECPrimary::SetOwner(void* owner, ECOwnerCallback callback)
{
    Owner = owner;
    OwnerCallback = callback;
}

void ECPrimary::SetEditable(bool editable)
{
    if (Window)
        Window->SetEditable(editable);
}

bool ECPrimary::EmbedInWindow(void* host)
{
    return Window ? Window->EmbedInWindow(host) : false;
}

bool ECPrimary::SetViewFlags(int flags)
{
    return Window ? Window->SetViewFlags(flags) : false;
}

void ECPrimary::FitToParent()
{
    if (Window)
        Window->FitToParent();
}

void ECPrimary::ClearBlocks()
{
    if (Window)
        Window->BeginTreeUpdate();
    Collection->ClearBlocks();
    if (Window)
        Window->EndTreeUpdate();
}

int ECPrimary::AddBlock(const uint8_t* bytes, int length)
{
    if (Collection->GetBlockCount() >= ECCollection::kMaxBlocks) {
        ShowBox(true, "More than 255 blocks.");
        return -1;
    }
    if (Window)
        Window->BeginTreeUpdate();
    const int index = Collection->AddBlock(bytes, length);
    if (Window)
        Window->EndTreeUpdate();
    return index;
}

int ECPrimary::GetBlock(int index, uint8_t* buffer, int size) const
{
    const ECRootParser* block = Collection->GetBlock(index);
    if (!block)
        return 0;
    return block->CopyBytes(buffer, size);
}

int ECPrimary::GetBlockCount() const
{
    return Collection->GetBlockCount();
}

void ECPrimary::RequestWriteEdid()
{
    if (OwnerCallback)
        OwnerCallback(Owner, EC_NOTIFY_WRITE_EDID, Collection->GetBlockCount(), nullptr);
}

void ECPrimary::RequestReadEdid()
{
    if (OwnerCallback)
        OwnerCallback(Owner, EC_NOTIFY_READ_EDID, 0, nullptr);
}

void ECPrimary::OnCodecMessage(int level, const std::string& text)
{
    if (!OwnerCallback)
        return;
    switch (level) {
        case EC_LEVEL_ERROR:
            OwnerCallback(Owner, EC_NOTIFY_MESSAGE, EC_MSG_ERROR, ("Error: " + text).c_str());
            break;
        case EC_LEVEL_WARNING:
            OwnerCallback(Owner, EC_NOTIFY_MESSAGE, EC_MSG_WARNING, ("Warning: " + text).c_str());
            break;
        case EC_LEVEL_INFORMATION:
            OwnerCallback(Owner, EC_NOTIFY_MESSAGE, EC_MSG_INFORMATION, ("Information: " + text).c_str());
            break;
        case EC_LEVEL_BEGIN_UPDATE:
            if (Window)
                Window->BeginTreeUpdate();
            break;
        case EC_LEVEL_END_UPDATE:
            if (Window)
                Window->EndTreeUpdate();
            break;
        default:
            break;
    }
}

void ECPrimary::ShowBox(bool error, const std::string& text)
{
    const ECPrompts::Box box = error ? ECPrompts::Box::Error : ECPrompts::Box::Warning;
    if (ExtraPrompts) {
        ExtraPrompts->ShowMessage(box, text);
    } else if (Window) {
        Window->Prompts().ShowMessage(box, text);
    } else if (OwnerCallback) {
        // Without a window the owner is the only one who can show it.
        OwnerCallback(Owner, EC_NOTIFY_MESSAGE, EC_MSG_SHOW | (error ? EC_MSG_ERROR : EC_MSG_WARNING), text.c_str());
    }
}
