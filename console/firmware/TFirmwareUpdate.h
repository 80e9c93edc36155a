#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "console/forms/ClassColors.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace trv {
class UiThread;
struct DeviceDescriptor;
}  // namespace trv

namespace trv::console {

class Autoconfig;
class EventTable;

// The modal "Firmware Update" dialog: shows the selected device's model and
// versions, finds or lets the operator pick a firmware package, checks it and
// runs the update on the worker "_FW_Update". It closes with OK after an
// update attempt, whatever its result, so the caller reads the card versions
// again; otherwise with Cancel.
class TFirmwareUpdate final : public QDialog {
    Q_OBJECT
public:
    // (card number, package path) -> 0 for success or an ERR_* code.
    using UpdateCall = std::function<int(int card, const char* packagePath)>;

    // The firmware maker's download page, offered when no package fits.
    static constexpr const char* kDownloadPage = "https://www.marovek.com/support/firmware";

    explicit TFirmwareUpdate(QWidget* parent = nullptr);
    // Waits for an update still running: its callbacks reach this dialog.
    ~TFirmwareUpdate() override;

    // The engine's record of the device to update, or nullptr; read when shown.
    void SetDevice(const DeviceDescriptor* device) { device_ = device; }
    const DeviceDescriptor* Device() const { return device_; }
    // The device API's update by default.
    void SetUpdateCall(UpdateCall call);

    void SetUpdating(bool idle);
    // The worker's single step.
    bool UpdateStep();
    // The worker's end callback, in the GUI thread.
    void OnUpdateFinished();
    int ResultCode() const { return resultCode_.load(); }

    // Handlers, named as the form's events; sender nullptr when code calls them.
    void ED_UpdateFromFileChange(QObject* sender);
    void BTN_BrowseUpdateClick(QObject* sender);
    void BTN_UpgradeClick(QObject* sender);
    void BTN_CloseClick(QObject* sender);

public slots:
    // Esc and the window's close button: refused while an update runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void FormHide();
    void SearchPackage();
    void SetEditColor(TColor color);
    void ReportResult();
    void ShowProgress(bool on);

    EventTable* events_;
    std::unique_ptr<Autoconfig> autoconfig_;
    const DeviceDescriptor* device_ = nullptr;
    UpdateCall updateCall_;

    TColor validColor_ = clWindow;
    TColor invalidColor_ = clWindow;
    int packageTypeId_ = -1;
    bool updating_ = false;
    // What the worker reads: fixed when the update starts.
    int updateCard_ = 0;
    std::string updatePath_;
    std::unique_ptr<UiThread> updateThread_;
    std::atomic<int> resultCode_{0};
    QTimer* marquee_ = nullptr;

public:
    QLabel* LB_DeviceSelect = nullptr;
    QLabel* LB_CurrentFW = nullptr;
    QLabel* LB_ReqFW = nullptr;
    QLabel* LB_TRVModel = nullptr;
    QLabel* LB_UpdateFromFile = nullptr;
    QLineEdit* ED_UpdateFromFile = nullptr;
    QPushButton* BTN_BrowseUpdate = nullptr;
    QLabel* LB_NewFirmwareVer = nullptr;
    QPushButton* BTN_Upgrade = nullptr;
    QPushButton* BTN_Close = nullptr;
    QFrame* PNL_UpdateProcess = nullptr;
    QProgressBar* PB_UpdateProcess = nullptr;
};

}  // namespace trv::console
