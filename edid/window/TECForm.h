#pragma once
#include "edid/core/ECClosure.h"

#include <QPointer>
#include <QWidget>

#include <string>

class ECCollection;
class ECEntry;
class ECQtQuickConfigMenu;
struct ECFileRequest;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TChangeCollectionDlg;
class TxtField;

// The codec window "Marovek EDID Codec": the field tree of one collection,
// an editor for the selected field chosen by its kind, a details grid, the
// hex view that marks what the last change touched, and the codec's log.
// It parses and encodes nothing itself; the field model does.
class TECForm final : public QWidget {
    Q_OBJECT
public:
    enum { ModeNotShown = 0, ModeEmbedded = 2, ModeFreeStanding = 3 };

    TECForm();
    ~TECForm() override;

    void SetCollection(ECCollection* collection) { collection_ = collection; }
    bool SetEditable(int editable);
    bool IsEditable() const { return editable_ != 0; }
    void BeginTreeUpdate();
    void EndTreeUpdate();
    bool EmbedInWindow(QWidget* host);
    void FitToParent();
    bool SetViewFlags(int flags);

    // Handlers, named as the form's events.
    void LV_EDID_treeClick();
    void LV_EDID_treeChange();
    void BTN_SetValueClick();
    void BTN_QuickSetupClick();
    void QuickSetupPopup();
    void BTN_LoadBlocksClick();
    void BTN_SaveBlocksClick();
    // The save dialog's default extension for a file type.
    static std::string SaveEDIDTypeChange(int filterIndex);
    void BTN_ShowHexClick();
    void BTN_ShowLogClick();
    void BTN_WriteEDIDClick();
    void BTN_ReadEDIDClick();
    void BTN_CloseClick();
    // A new tree width below 100 is raised to 100.
    static bool Splitter1CanResize(int& newSize);
    // A new log panel height below 90 is refused.
    static bool Splitter2CanResize(int newSize);

    void ShowEntry(ECEntry* entry);
    void HideEditors();
    void ApplyQuickConfig(ECEntry& entry);
    void RefreshHexView();

    // Called by the tree view before a node goes.
    void NodeDeleting(QTreeWidgetItem* item);

    int WindowMode = ModeNotShown;
    int LogPanelHeight = 110;
    std::string LoadFolder;
    std::string SaveFolder;

    ECClosure<void(const std::string&)> OnLoadBlocks;
    ECClosure<void(const std::string&)> OnSaveBlocks;
    ECClosure<void()> OnWriteEdid;
    ECClosure<void()> OnReadEdid;

    QLabel* Label1;
    QSplitter* Splitter1;
    QTreeWidget* LV_EDID_tree;
    QFrame* Panel3;
    QFrame* PNL_RW_Access;
    QLabel* LB_ValueName;
    QLabel* LB_CurrentVal;
    QFrame* PNL_Editors;
    QLabel* LB_NewValueDetails;
    QFrame* PNL_NumericValue;
    QLineEdit* ED_Numeric;
    QComboBox* CB_Selection;
    QLineEdit* ED_General;
    QCheckBox* CH_Bit;
    QFrame* PNL_SetPanel;
    QPushButton* BTN_SetValue;
    QPushButton* BTN_QuickSetup;
    QFrame* PNL_R_Access;
    QLabel* LB_ValueDetails;
    QTableWidget* VLE_ValueList;
    QFrame* PNL_Hex;
    QScrollArea* SB_Container;
    QSplitter* Splitter2;
    QFrame* PNL_Bottom;
    QListWidget* LB_Log;
    QFrame* Panel1;
    QPushButton* BTN_LoadBlocks;
    QPushButton* BTN_SaveBlocks;
    QFrame* Bevel2;
    QPushButton* BTN_ShowHex;
    QPushButton* BTN_ShowLog;
    QFrame* Bevel1;
    QPushButton* BTN_WriteEDID;
    QPushButton* BTN_ReadEDID;
    QPushButton* BTN_Close;
    QMenu* QuickSetup;
    TxtField* HexView;
    TChangeCollectionDlg* BlockListDialog;
    ECQtQuickConfigMenu* QuickSetupMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps the tree's signals and painting off while entries change; they
    // return when the outermost lock ends.
    void LockTree();
    bool UnlockTree();
    class TreeLock {
    public:
        explicit TreeLock(TECForm& form) : form_(form) { form_.LockTree(); }
        ~TreeLock() { form_.UnlockTree(); }
        TreeLock(const TreeLock&) = delete;
        TreeLock& operator=(const TreeLock&) = delete;

    private:
        TECForm& form_;
    };

    void BuildEditors();
    void BuildBottom();
    void ShowKind(ECEntry* entry, uint32_t kind, bool readOnly);
    void ShowSetPanel(bool readOnly, const char* caption);
    void FillGrid(const std::string& lines);
    void SetTitle(const std::string& path);
    int TitleWidth() const;
    void EditorEnter(QWidget* editor);
    bool EntryAlive(const ECEntry* entry) const;
    void SetTreePopup(bool on);
    void ShowLogPanel(bool shown);
    // Runs the open or save dialog from the folder of its last file and
    // hands the chosen name on.
    void ChooseFile(bool save, ECFileRequest& request, std::string& folder,
                    const ECClosure<void(const std::string&)>& handler);
    void Splitter1Moved();
    void Splitter2Moved();

    ECCollection* collection_ = nullptr;
    QPointer<QWidget> host_;
    int editable_ = 0;
    int treeUpdates_ = 0;
    bool treePopup_ = false;
    bool destroying_ = false;
    // The node of the entry whose descriptor filled the quick-config menu.
    QTreeWidgetItem* menuFiller_ = nullptr;
};
