#include "edid/window/ECQtWindow.h"

#include "edid/window/ECWindowHooks.h"

#include <QListWidget>
#include <QTreeWidget>

namespace {

// Calls one of the window's handlers when the facade has set it.
template <auto Handler, class... A>
void Forward(void* self, A... args)
{
    const auto& handler = static_cast<ECQtWindow*>(self)->*Handler;
    if (handler)
        handler(args...);
}

std::unique_ptr<ECWindow> MakeQtWindow()
{
    return std::make_unique<ECQtWindow>();
}

}  // namespace

void ECRegisterQtWindow()
{
    ECSetWindowFactory(&MakeQtWindow);
}

ECQtWindow::ECQtWindow() : form_(new TECForm), tree_(form_->LV_EDID_tree), log_(form_->LB_Log)
{
    QPointer<TECForm> form = form_;
    tree_.OnDeleteNode = [form](ECTreeNode* node) {
        if (form)
            form->NodeDeleting(ECQtTreeView::ItemOf(node));
    };
    // The form's buttons call the facade through this object's handlers,
    // which the facade sets after construction.
    form_->OnLoadBlocks = ECClosure<void(const std::string&)>(&Forward<&ECWindow::OnLoadBlocks>, this);
    form_->OnSaveBlocks = ECClosure<void(const std::string&)>(&Forward<&ECWindow::OnSaveBlocks>, this);
    form_->OnWriteEdid = ECClosure<void()>(&Forward<&ECWindow::OnWriteEdid>, this);
    form_->OnReadEdid = ECClosure<void()>(&Forward<&ECWindow::OnReadEdid>, this);
}

ECQtWindow::~ECQtWindow()
{
    delete form_.data();
}

ECPrompts& ECQtWindow::Prompts()
{
    return ECCurrentWindowHooks();
}

void ECQtWindow::SetCollection(ECCollection* collection)
{
    if (form_)
        form_->SetCollection(collection);
}

void ECQtWindow::SetEditable(bool editable)
{
    if (form_)
        form_->SetEditable(editable ? 1 : 0);
}

bool ECQtWindow::EmbedInWindow(void* host)
{
    return form_ && form_->EmbedInWindow(static_cast<QWidget*>(host));
}

bool ECQtWindow::SetViewFlags(int flags)
{
    return form_ && form_->SetViewFlags(flags);
}

void ECQtWindow::FitToParent()
{
    if (form_)
        form_->FitToParent();
}

void ECQtWindow::BeginTreeUpdate()
{
    if (form_)
        form_->BeginTreeUpdate();
}

void ECQtWindow::EndTreeUpdate()
{
    if (form_)
        form_->EndTreeUpdate();
}

void ECQtWindow::Run(ECCollection& collection)
{
    if (form_)
        form_->BlockListDialog->Execute(collection);
}
