// The codec window's editors: showing the selected field by its kind and
// handing a new value to it.
#include "edid/window/TECForm.h"

#include "edid/core/ECCollection.h"
#include "edid/core/ECEntry.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ParseNumber.h"
#include "edid/window/ECQtViews.h"
#include "edid/window/ECWindowHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string CurrentValue(const std::string& text)
{
    return "Current Value = " + text;
}

void ShowFault(const std::exception& e)
{
    ECCurrentWindowHooks().ShowMessage(ECPrompts::Box::Error, e.what());
}

}  // namespace

// Tree change events take the same path as a click, so a keyboard move in the tree shows the
// editor just as a mouse click does.
void TECForm::LV_EDID_treeChange()
{
    LV_EDID_treeClick();
}

// Does nothing while the form is being torn down or has no collection; when the current item
// yields no entry, the panels stay as they were.
void TECForm::LV_EDID_treeClick()
{
    if (destroying_ || !collection_)
        return;
    if (ECEntry* entry = ECQtTreeView::EntryOf(LV_EDID_tree->currentItem()))
        ShowEntry(entry);
}

// ShowEntry calls this before ShowKind shows only the widgets the new kind needs, so no editor of
// the previously shown entry stays visible.
void TECForm::HideEditors()
{
    for (QWidget* w :
         {static_cast<QWidget*>(PNL_RW_Access), static_cast<QWidget*>(PNL_NumericValue),
          static_cast<QWidget*>(PNL_SetPanel), static_cast<QWidget*>(ED_General), static_cast<QWidget*>(CH_Bit),
          static_cast<QWidget*>(CB_Selection), static_cast<QWidget*>(PNL_R_Access), static_cast<QWidget*>(PNL_Editors)})
        w->hide();
}

int TECForm::TitleWidth() const
{
    // The label spans its panel, which spans Panel3; the panel may be hidden
    // right now, so its width is taken from what it fills.
    int width = Panel3->contentsRect().width();
    // The layout's left and right margins are taken off, since the title label sits inside them.
    if (const QLayout* l = PNL_RW_Access->layout())
        width -= l->contentsMargins().left() + l->contentsMargins().right();
    return width;
}

void TECForm::SetTitle(const std::string& path)
{
    std::string shown = path;
    auto title = [&] { return "Details of \"" + shown + "\""; };
    const QFontMetrics metrics(LB_ValueName->font());
    // Each pass drops everything up to the first slash and puts "..." in front:
    // "Base/Timing/Clock" becomes "...Timing/Clock", then "...Clock". With no slash left the loop
    // stops, and the title is set even if it still overflows.
    while (metrics.horizontalAdvance(Q(title())) > TitleWidth()) {
        const size_t slash = shown.find('/');
        if (slash == std::string::npos)
            break;
        shown = "..." + shown.substr(slash + 1);
    }
    LB_ValueName->setText(Q(title()));
    // The details grid gets the same heading as the editor panel.
    LB_ValueDetails->setText(Q(title()));
}

void TECForm::FillGrid(const std::string& text)
{
    const std::vector<std::string> lines = ECSplitLines(text);
    // The row count is set first so that every row index passed to setItem exists.
    VLE_ValueList->setRowCount(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The line splits at its first '=' only: "a=b=c" gives key "a" and value "b=c", and a line
        // with no '=' becomes a key with an empty value.
        const size_t eq = line.find('=');
        const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        VLE_ValueList->setItem(static_cast<int>(i), 0, new QTableWidgetItem(Q(key)));
        VLE_ValueList->setItem(static_cast<int>(i), 1, new QTableWidgetItem(Q(value)));
    }
}

void TECForm::ShowSetPanel(bool readOnly, const char* caption)
{
    BTN_SetValue->setText(caption);
    PNL_SetPanel->setVisible(!readOnly);
}

void TECForm::ShowEntry(ECEntry* entry)
{
    if (destroying_ || !collection_ || !entry)
        return;
    const uint32_t flags = entry->GetFlags();
    const uint32_t kind = flags & ECT_KIND_MASK;
    const bool readOnly = (flags & ECT_READ_ONLY) != 0;

    // In editable mode the entry fills QuickSetupMenu with a callback bound to ApplyQuickConfig,
    // and menuFiller_ records the tree node of that entry.
    if (IsEditable()) {
        BTN_SetValue->show();
        const bool quick = (flags & ECT_QUICK_CONFIG) != 0;
        BTN_QuickSetup->setVisible(quick);
        if (quick && entry->QuickConfig) {
            entry->QuickConfig(*QuickSetupMenu, ECApplied::Bind<&TECForm::ApplyQuickConfig>(this));
            menuFiller_ = ECQtTreeView::ItemOf(entry->GetNode());
        }
        SetTreePopup(quick);
    } else {
        BTN_SetValue->hide();
        BTN_QuickSetup->hide();
        SetTreePopup(false);
    }

    // The panels are hidden before ShowKind runs, so that only the panels for the new kind end up
    // visible.
    HideEditors();
    SetTitle(entry->GetPath());
    LB_NewValueDetails->setText(entry->GetHint().empty() ? QString("New Value:")
                                                         : Q("New Value (" + entry->GetHint() + "):"));
    ShowKind(entry, kind, readOnly);

    // A group kind has already shown and filled the grid in ShowKind, so the panel is no longer
    // hidden and its grid is not overwritten by the child text.
    if ((flags & ECT_SHOW_DETAILS) && PNL_R_Access->isHidden()) {
        VLE_ValueList->setRowCount(0);
        PNL_R_Access->show();
        FillGrid(entry->GetChildText());
    }
}

void TECForm::ShowKind(ECEntry* entry, uint32_t kind, bool readOnly)
{
    // The shared panel is always shown, but the editor frame only for writable entries; a
    // read-only entry still shows its current value.
    auto editorPanel = [&](QWidget* editor) {
        PNL_RW_Access->show();
        PNL_Editors->setVisible(!readOnly);
        if (editor)
            editor->show();
    };
    const ECVariant value = entry->GetValue();
    switch (kind) {
        case ECT_KIND_LABEL:
            break;
        case ECT_KIND_INTEGER:
        case ECT_KIND_HEX:
            editorPanel(PNL_NumericValue);
            // An integer shows its value text in the editor while a hex entry shows GetIntText;
            // the current-value label uses GetIntText for both.
            ED_Numeric->setText(Q(kind == ECT_KIND_INTEGER ? value.Text : entry->GetIntText()));
            LB_CurrentVal->setText(Q(CurrentValue(entry->GetIntText())));
            ShowSetPanel(readOnly, "Set");
            break;
        case ECT_KIND_REAL:
            editorPanel(ED_General);
            ED_General->setText(Q(entry->GetRealText()));
            LB_CurrentVal->setText(Q(CurrentValue(entry->GetRealText())));
            ShowSetPanel(readOnly, "Set");
            break;
        case ECT_KIND_TEXT:
            editorPanel(ED_General);
            ED_General->setText(Q(value.Text));
            LB_CurrentVal->setText(Q(CurrentValue(entry->GetSelectionText())));
            ShowSetPanel(readOnly, "Set");
            break;
        case ECT_KIND_BIT:
            editorPanel(CH_Bit);
            // The box is checked only when Int is exactly 1; any other value shows as unchecked.
            CH_Bit->setChecked(value.Int == 1);
            CH_Bit->setText(Q(entry->GetName() + entry->GetListText()));
            LB_CurrentVal->setText(Q(CurrentValue(entry->GetBitText())));
            ShowSetPanel(readOnly, "Set");
            break;
        case ECT_KIND_SELECTION:
        case ECT_KIND_SELECTION_TEXT: {
            editorPanel(CB_Selection);
            CB_Selection->clear();
            for (const std::string& item : ECSplitLines(entry->GetListText()))
                CB_Selection->addItem(Q(item));
            // With no value text, Int is taken as an index when it is below the item count: with
            // three items, Int 5 gives -1. Otherwise the item matching the text exactly is chosen.
            // No match leaves no selection, and the label then reads "[INVALID] " plus the text.
            const int index = value.Text.empty() ? (value.Int < CB_Selection->count() ? value.Int : -1)
                                                 : CB_Selection->findText(Q(value.Text), Qt::MatchExactly);
            CB_Selection->setCurrentIndex(index);
            LB_CurrentVal->setText(CB_Selection->currentIndex() < 0 ? Q(CurrentValue("[INVALID] " + value.Text))
                                                                    : Q(CurrentValue(entry->GetSelectionText())));
            ShowSetPanel(readOnly, "Set");
            break;
        }
        case ECT_KIND_GROUP:
            VLE_ValueList->setRowCount(0);
            PNL_R_Access->show();
            FillGrid(value.Text);
            break;
        // These kinds have no editor, only the current value and a button; a computed entry's
        // button reads "Re-calculate".
        case ECT_KIND_COMPUTED:
        case ECT_KIND_ACTION:
            PNL_RW_Access->show();
            LB_CurrentVal->setText(Q(CurrentValue(value.Text)));
            ShowSetPanel(readOnly, kind == ECT_KIND_COMPUTED ? "Re-calculate" : "Set");
            break;
        default:
            break;
    }
}

// The entry is compared by address against the root's encode chain and never dereferenced, so a
// pointer left behind by a rebuild can be tested here.
bool TECForm::EntryAlive(const ECEntry* entry) const
{
    if (!collection_ || !entry)
        return false;
    const std::list<ECEntry*>* chain = collection_->GetRoot()->GetEncodeChain();
    return chain && std::find(chain->begin(), chain->end(), entry) != chain->end();
}

void TECForm::BTN_SetValueClick()
{
    if (!IsEditable() || !collection_)
        return;
    ECEntry* entry = ECQtTreeView::EntryOf(LV_EDID_tree->currentItem());
    // Read-only entries return before any snapshot is taken or any value is set.
    if (!entry || (entry->GetFlags() & ECT_READ_ONLY))
        return;

    ECVariant value;
    switch (entry->GetKind()) {
        case ECT_KIND_INTEGER:
        case ECT_KIND_HEX:
            value.SetInt(ParseNumber(ED_Numeric->text().toStdString()));
            break;
        case ECT_KIND_REAL:
            value.SetReal(ECLeadingReal(ED_General->text().toStdString()));
            break;
        case ECT_KIND_TEXT:
            value.SetText(ED_General->text().toStdString());
            break;
        case ECT_KIND_BIT:
            value.SetBool(CH_Bit->isChecked() ? 1 : 0);
            break;
        case ECT_KIND_SELECTION:
            // A plain selection stores its index, while a text selection stores the chosen item's
            // text.
            value.SetInt(CB_Selection->currentIndex());
            break;
        case ECT_KIND_SELECTION_TEXT:
            value.SetText(CB_Selection->currentText().toStdString());
            break;
        case ECT_KIND_COMPUTED:
        case ECT_KIND_ACTION:
            // For these kinds the value is a zero integer; setting it is what triggers the entry.
            value.SetInt(0);
            break;
        default:
            break;
    }

    // The hex view then marks exactly what this Set changes.
    collection_->SnapshotBlocks();
    // The tree lock holds back tree signals and painting while SetValue and any rethink rework the
    // entries. It is released during unwinding, before the error box appears.
    try {
        const TreeLock lock(*this);
        entry->SetValue(value);
        if (entry->GetFlags() & ECT_RETHINK_ON_SET)
            CallRethinkFunction(entry);
    } catch (const std::exception& e) {
        // A fault from SetValue or from the rethink is shown as an error box; the panels and hex
        // view are still refreshed below.
        ShowFault(e);
    }
    // A rebuild may have taken the entry down with its subtree.
    if (EntryAlive(entry))
        ShowEntry(entry);
    else
        LV_EDID_treeClick();
    // The hex view is redrawn last, so it compares the blocks after the change with the snapshot
    // taken before SetValue.
    RefreshHexView();
}

// After applying the value, focus returns to the editor and a line edit's text is selected, so the
// next typing replaces it.
void TECForm::EditorEnter(QWidget* editor)
{
    BTN_SetValueClick();
    editor->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->selectAll();
}

void TECForm::BTN_QuickSetupClick()
{
    if (IsEditable())
        QuickSetup->popup(QCursor::pos() - QPoint(0, 10));
}

// Snapshots the blocks when the quick-config menu opens, so the hex view can mark what the chosen
// item changes.
void TECForm::QuickSetupPopup()
{
    if (IsEditable() && collection_)
        collection_->SnapshotBlocks();
}

// Runs from the menu through the closure bound in ShowEntry. It follows the same order as a Set:
// changes made under the tree lock, then the alive check, then the hex refresh.
void TECForm::ApplyQuickConfig(ECEntry& entry)
{
    try {
        const TreeLock lock(*this);
        CallRethinkFunction(&entry);
        ECEntry::ReevaluateSubtree(&entry);
    } catch (const std::exception& e) {
        ShowFault(e);
    }
    if (EntryAlive(&entry))
        ShowEntry(&entry);
    else
        LV_EDID_treeClick();
    RefreshHexView();
}
