#pragma once
#include "edid/api/ECWindow.h"
#include "edid/core/ECCollectionViews.h"
#include "edid/window/ECQtViews.h"
#include "edid/window/TChangeCollectionDlg.h"
#include "edid/window/TECForm.h"

#include <QPointer>

// The codec window as the facade owns it. The form itself is a Qt widget that
// a host may take down with it; this object outlives it, holds it by QPointer
// and then does nothing, so the collection can still free its entries.
class ECQtWindow final : public ECWindow, private ECBlockListDialog {
public:
    ECQtWindow();
    ~ECQtWindow() override;

    ECTreeView* TreeView() override { return &tree_; }
    ECLogList* LogList() override { return &log_; }
    ECBlockListDialog* BlockListDialog() override { return this; }
    ECPrompts& Prompts() override;

    void SetCollection(ECCollection* collection) override;
    void SetEditable(bool editable) override;
    bool EmbedInWindow(void* host) override;
    bool SetViewFlags(int flags) override;
    void FitToParent() override;
    void BeginTreeUpdate() override;
    void EndTreeUpdate() override;

    // The form, or null once a host has destroyed it.
    TECForm* Form() const { return form_.data(); }

private:
    void Run(ECCollection& collection) override;

    QPointer<TECForm> form_;
    ECQtTreeView tree_;
    ECQtLogList log_;
};
