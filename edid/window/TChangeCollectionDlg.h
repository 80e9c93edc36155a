#pragma once
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ECCollection;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// One item of the dialog's working list.
struct BlockDescriptor {
    std::string Name;
    std::unique_ptr<std::array<uint8_t, 128>> Bytes;
};

// The fixed images the dialog adds: 0 "Base EDID", 1 "CEA 861-E", 2 block map.
const std::array<std::array<uint8_t, 128>, 3>& BlockTemplates();

// "Change block collection": the operator reorders, deletes and adds blocks
// on a copy of the collection and chooses whether block maps are carried.
// The collection changes only on Apply, rebuilt from the copy at once.
class TChangeCollectionDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TChangeCollectionDlg(QWidget* parent = nullptr);
    ~TChangeCollectionDlg() override;

    // Fills the working list from the collection and runs the dialog modally.
    void Execute(ECCollection& collection);
    void ApplyList();
    void FillList();
    void FreeList();

    void BTN_ApplyClick();
    void BTN_CancelClick();
    void CB_BlockTypeSelect();
    void BTN_AddClick();
    void BTN_DeleteClick();
    void LBOX_BlocksClick();
    void BTN_MoveDownClick();
    void BTN_MoveUpClick();

    const std::vector<BlockDescriptor>& WorkingList() const { return list_; }

    QLabel* Label1;
    QListWidget* LBOX_Blocks;
    QPushButton* BTN_MoveDown;
    QPushButton* BTN_MoveUp;
    QPushButton* BTN_Delete;
    QComboBox* CB_BlockType;
    QPushButton* BTN_Add;
    QCheckBox* CB_UseBME;
    QPushButton* BTN_Cancel;
    QPushButton* BTN_Apply;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Move(int delta);
    std::vector<int> SelectedRows() const;

    std::vector<BlockDescriptor> list_;
    ECCollection* collection_ = nullptr;
    int newNameCounter_ = 0;
};
