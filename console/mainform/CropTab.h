#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace trv::console {

class CropEngine;
class EventTable;

// The "Crop" tab of the control window (page PNL_Crop), offered when the
// program setting "enable_crop" is set: sets or disables the capture crop.
class CropTab final : public QWidget {
    Q_OBJECT
public:
    // Its handlers go into the window's event table.
    CropTab(QWidget* parent, EventTable& events, CropEngine& engine);

    void BTN_SetCropClick(QObject* sender);
    void BTN_DisableCropClick(QObject* sender);

private:
    CropEngine& engine_;
    QLineEdit* ED_CropLeft = nullptr;
    QLineEdit* ED_CropTop = nullptr;
    QLineEdit* ED_CropWidth = nullptr;
    QLineEdit* ED_CropHeight = nullptr;
    QPushButton* BTN_SetCrop = nullptr;
    QPushButton* BTN_DisableCrop = nullptr;
};

}  // namespace trv::console
