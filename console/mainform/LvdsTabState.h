#pragma once
// The controls of the LVDS mapping and crop tabs and the last applied map.
#include <array>
#include <string>

#include <QObject>

#include "console/lvds/LvdsMapping.h"
#include "console/mainform/TConsoleMainForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trv::console {

struct TConsoleMainForm::LvdsTabState final : QObject {
    explicit LvdsTabState(TConsoleMainForm* form) : QObject(form), form_(form) {}

    // ED_RXA6 ... ED_RXE0 in grid order.
    std::array<QLineEdit*, kLvdsPinCount> cells{};
    QComboBox* CB_SyncSource = nullptr;
    QComboBox* CB_BitMapMode = nullptr;
    QLabel* LB_CustomColorDepth = nullptr;
    QComboBox* CB_CustomColorDepth = nullptr;
    QPushButton* BTN_LoadLVDSMapping = nullptr;
    QPushButton* BTN_SaveLVDSMapping = nullptr;
    QPushButton* BTN_ApplyLVDSMapping = nullptr;

    QLineEdit* ED_CropLeft = nullptr;
    QLineEdit* ED_CropTop = nullptr;
    QLineEdit* ED_CropWidth = nullptr;
    QLineEdit* ED_CropHeight = nullptr;
    QPushButton* BTN_SetCrop = nullptr;
    QPushButton* BTN_DisableCrop = nullptr;

    // What Apply sent last: the cell texts joined, and the depth index.
    std::string appliedCells;
    int appliedDepth = 0;

    // The cell's grid position, or -1.
    int PinOf(const QObject* control) const;

protected:
    // Typed characters go through the form's key filter.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TConsoleMainForm* form_;
};

}  // namespace trv::console
