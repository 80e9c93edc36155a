#pragma once
#include <array>
#include <string>
#include <vector>

#include <QWidget>

#include "console/lvds/LvdsMapping.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trv::console {

class EventTable;
class LvdsEngine;
struct ConsoleForms;

// The "LVDS" tab of the control window (page PNL_LVDS_Config): the pin grid
// with its presets, the map file, Apply and the sync source. Apply and the
// sync source set their properties on the grab worker's video source.
class LvdsTab final : public QWidget {
    Q_OBJECT
public:
    // Its handlers go into the window's event table; the cells take the
    // preferences' valid and invalid colours.
    LvdsTab(QWidget* parent, EventTable& events, LvdsEngine& engine, const ConsoleForms& forms);

    // Handlers, named as the form's events; sender nullptr when code calls them.
    // The typed character, changed in place; 0 drops it.
    void PinMapKeypress(QObject* cell, int& key);
    void PinMapChange(QObject* cell);
    void CB_BitMapModeChange(QObject* sender);
    void CB_CustomColorDepthChange(QObject* sender);
    void BTN_LoadLVDSMappingClick(QObject* sender);
    void BTN_SaveLVDSMappingClick(QObject* sender);
    void BTN_ApplyLVDSMappingClick(QObject* sender);
    void CB_SyncSourceChange(QObject* sender);

    void UpdateLvdsButtons();
    void SetPinGridEnabled(bool enabled);
    // Fills the grid and the custom depth; an empty text on success, else the error.
    std::string ParseLvdsMappingCsv(const char* text, size_t length);
    // Whether the grid or the depth differs from the last applied ones; with
    // record set, the current ones become the applied ones.
    bool LvdsMappingState(bool record);
    static int PinCellCode(const QString& text);
    // The next cell in grid order (RXE0 leads to RXA6); nullptr for a control that is not a cell.
    QWidget* NextPinCell(QObject* cell) const;
    // ED_RXA6 ... ED_RXE0 in grid order.
    std::vector<QObject*> PinMapCells() const;

protected:
    // Typed characters of the cells go through PinMapKeypress.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The cell's grid position, or -1.
    int PinOf(const QObject* control) const;

    LvdsEngine& engine_;
    const ConsoleForms& forms_;

    std::array<QLineEdit*, kLvdsPinCount> cells_{};
    QComboBox* CB_SyncSource = nullptr;
    QComboBox* CB_BitMapMode = nullptr;
    QLabel* LB_CustomColorDepth = nullptr;
    QComboBox* CB_CustomColorDepth = nullptr;
    QPushButton* BTN_LoadLVDSMapping = nullptr;
    QPushButton* BTN_SaveLVDSMapping = nullptr;
    QPushButton* BTN_ApplyLVDSMapping = nullptr;

    // What Apply sent last: the cell texts joined, and the depth index.
    std::string appliedCells_;
    int appliedDepth_ = 0;
};

}  // namespace trv::console
