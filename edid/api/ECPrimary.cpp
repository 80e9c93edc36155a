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
        window_ = factory();
    Build(ECStandardRecognisers());
}

ECPrimary::ECPrimary(std::unique_ptr<ECWindow> window, ECRecogniserList recognisers) : window_(std::move(window))
{
    Build(std::move(recognisers));
}

void ECPrimary::Build(ECRecogniserList recognisers)
{
    const ECMessageSink sink = ECMessageSink::Bind<&ECPrimary::OnCodecMessage>(this);
    if (window_) {
        collection_ = std::make_unique<ECCollection>(window_->TreeView(), window_->BlockListDialog(),
                                                     window_->LogList(), sink, std::move(recognisers));
        window_->SetCollection(collection_.get());
        window_->OnLoadBlocks = ECClosure<void(const std::string&)>::Bind<&ECPrimary::LoadBlocksFromFile>(this);
        window_->OnSaveBlocks = ECClosure<void(const std::string&)>::Bind<&ECPrimary::SaveBlocksToFile>(this);
        window_->OnWriteEdid = ECClosure<void()>::Bind<&ECPrimary::RequestWriteEdid>(this);
        window_->OnReadEdid = ECClosure<void()>::Bind<&ECPrimary::RequestReadEdid>(this);
    } else {
        collection_ = std::make_unique<ECCollection>(sink, std::move(recognisers));
    }
}

ECPrimary::~ECPrimary()
{
    if (window_)
        window_->SetCollection(nullptr);
    collection_.reset();
    window_.reset();
}

void ECPrimary::SetOwner(void* owner, ECOwnerCallback callback)
{
    owner_ = owner;
    ownerCallback_ = callback;
}

void ECPrimary::SetEditable(bool editable)
{
    if (window_)
        window_->SetEditable(editable);
}

bool ECPrimary::EmbedInWindow(void* host)
{
    return window_ ? window_->EmbedInWindow(host) : false;
}

bool ECPrimary::SetViewFlags(int flags)
{
    return window_ ? window_->SetViewFlags(flags) : false;
}

void ECPrimary::FitToParent()
{
    if (window_)
        window_->FitToParent();
}

void ECPrimary::ClearBlocks()
{
    if (window_)
        window_->BeginTreeUpdate();
    collection_->ClearBlocks();
    if (window_)
        window_->EndTreeUpdate();
}

int ECPrimary::AddBlock(const uint8_t* bytes, int length)
{
    if (collection_->GetBlockCount() >= ECCollection::kMaxBlocks) {
        ShowBox(true, "More than 255 blocks.");
        return -1;
    }
    if (window_)
        window_->BeginTreeUpdate();
    const int index = collection_->AddBlock(bytes, length);
    if (window_)
        window_->EndTreeUpdate();
    return index;
}

int ECPrimary::GetBlock(int index, uint8_t* buffer, int size) const
{
    const ECRootParser* block = collection_->GetBlock(index);
    if (!block)
        return 0;
    return block->CopyBytes(buffer, size);
}

int ECPrimary::GetBlockCount() const
{
    return collection_->GetBlockCount();
}

void ECPrimary::RequestWriteEdid()
{
    if (ownerCallback_)
        ownerCallback_(owner_, EC_NOTIFY_WRITE_EDID, collection_->GetBlockCount(), nullptr);
}

void ECPrimary::RequestReadEdid()
{
    if (ownerCallback_)
        ownerCallback_(owner_, EC_NOTIFY_READ_EDID, 0, nullptr);
}

void ECPrimary::OnCodecMessage(int level, const std::string& text)
{
    if (!ownerCallback_)
        return;
    switch (level) {
        case EC_LEVEL_ERROR:
            ownerCallback_(owner_, EC_NOTIFY_MESSAGE, EC_MSG_ERROR, ("Error: " + text).c_str());
            break;
        case EC_LEVEL_WARNING:
            ownerCallback_(owner_, EC_NOTIFY_MESSAGE, EC_MSG_WARNING, ("Warning: " + text).c_str());
            break;
        case EC_LEVEL_INFORMATION:
            ownerCallback_(owner_, EC_NOTIFY_MESSAGE, EC_MSG_INFORMATION, ("Information: " + text).c_str());
            break;
        case EC_LEVEL_BEGIN_UPDATE:
            if (window_)
                window_->BeginTreeUpdate();
            break;
        case EC_LEVEL_END_UPDATE:
            if (window_)
                window_->EndTreeUpdate();
            break;
        default:
            break;
    }
}

void ECPrimary::ShowBox(bool error, const std::string& text)
{
    const ECPrompts::Box box = error ? ECPrompts::Box::Error : ECPrompts::Box::Warning;
    if (extraPrompts_) {
        extraPrompts_->ShowMessage(box, text);
    } else if (window_) {
        window_->Prompts().ShowMessage(box, text);
    } else if (ownerCallback_) {
        // Without a window the owner is the only one who can show it.
        ownerCallback_(owner_, EC_NOTIFY_MESSAGE, EC_MSG_SHOW | (error ? EC_MSG_ERROR : EC_MSG_WARNING), text.c_str());
    }
}
