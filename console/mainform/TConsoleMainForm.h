#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "console/mainform/ConsoleForms.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QVBoxLayout;

namespace trv {
struct AppMessage;
struct DeviceDescriptor;
struct FrameDescriptor;
}  // namespace trv

namespace trv::console {

class Autoconfig;
class CompareEngine;
class CompareTab;
class ControlEngine;
class CropEngine;
class CropTab;
class EventTable;
class LvdsEngine;
class LvdsTab;
class OwnerDrawPanel;
class RecordingEngine;
class RecordTab;
class ScreenSaver;
class TTabControl;
struct AnalyserExportState;
struct ControlConnections;

// The engine as the control window and each of its tabs see it.
struct ControlWindowEngines {
    ControlEngine& window;
    RecordingEngine& record;
    CompareEngine& compare;
    LvdsEngine& lvds;
    CropEngine& crop;
};

// The device and input the operator chose in the list, and the device button
// checked when the list was built (it takes the focus when the window does).
struct DeviceSelection {
    int deviceIndex = 0;
    int inputIndex = 0;
    std::string deviceCaption;
    std::string inputCaption;
    QRadioButton* rememberedDeviceRadio = nullptr;
};

// The control window "TRV Console - Controls": the device and input list,
// opening and closing a device, the firmware update with its device rescan,
// the grab worker's reports, the status bar with the on-board buffer gauge,
// the collapse when it loses focus, the tabs, the menus and the analyser
// export. Each tab is a class of its own (RecordTab, CompareTab, LvdsTab,
// CropTab); this window gives them their pages and calls them at the points
// the window's rules name. It reaches the engine only through its views.
class TConsoleMainForm final : public QMainWindow {
    Q_OBJECT
public:
    // Created visible: its first show (FormShow) runs before the constructor returns.
    TConsoleMainForm(ControlWindowEngines engines, ConsoleForms& forms, std::unique_ptr<ScreenSaver> screenSaver,
                     QWidget* parent = nullptr);
    ~TConsoleMainForm() override;

    // --- Start-up and shutdown ---
    // The engine's end callback: connects the windows to the workers and starts them.
    void OnEngineReady();
    void DetachEngineCallbacks();
    // The handler of the engine's posted WM_CORE_NOTIFY; data is the window.
    static void OnCoreNotify(void* data, const AppMessage& message, bool& handled);
    // From now on the engine's end callback does nothing.
    void BeginShutdown() { shuttingDown_ = true; }
    // Waits (serving the GUI) for a device rescan that still runs.
    void WaitForRescan();
    // Closes the open device (the shutdown calls it with no sender).
    void BTN_CloseClick(QObject* sender);

    // --- Timers, tabs and the analyser export ---
    // Repaints the status bar (and so the buffer gauge) and checks the end of an export.
    void StatusUpdateTimer();
    void ScrDisableTimerTimer();
    // False refuses a change of tab.
    bool TC_TabsChanging();
    // The save worker's gather callback (its thread); true while it wants more frames.
    bool GatherExportFrame(FrameDescriptor& frame);

    // --- The tabs and the device list ---
    RecordTab& Record() const { return *record_; }
    CompareTab& Compare() const { return *compare_; }
    LvdsTab& Lvds() const { return *lvds_; }
    CropTab& Crop() const { return *crop_; }
    const DeviceSelection& Selection() const { return selection_; }

    static constexpr int kClientWidth = 303;
    static constexpr int kClientHeight = 558;
    // How long a note of ShowStatusNote stays.
    static constexpr int kStatusNoteMs = 15000;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void BuildStatusBar();
    void FormShow();
    void FormDestroy();
    bool FormCloseQuery();
    void FormActivate();
    void FormDeactivate();
    bool FormCanResize() const { return resizeAllowed_; }
    void SetClientHeight(int height);
    void ShowToolWindow(QWidget* window);
    void ShowDevicePanel(const QString& caption, bool list, bool buttons);
    // LB_DevOpenName's text, whole in its tooltip too.
    void ShowOpenDeviceName(const QString& text);
    // A note in the status bar for kStatusNoteMs, over the panels.
    void ShowStatusNote(const QString& text);
    // The status panels and the tabs' controls follow the console status.
    static void OnConsoleStatusChanged(void* data, int id, const std::string& longText, const std::string& shortWord);
    // What OnEngineReady connects to the workers and DetachEngineCallbacks disconnects.
    ControlConnections Connections();

    // Devices (ConsoleMainDevices.cpp).
    void BuildDeviceList();
    void OnDeviceRadioClick(QObject* button);
    void OnInputRadioClick(QObject* button);
    void UpdateOpenButtons();
    bool ShowFirmwareState(const DeviceDescriptor* device);
    static void OnVideoStatusChanged(void* data, const std::string& threadName, uint64_t changed, uint64_t state);
    void OnDeviceOpened();
    void ReturnToDeviceList();
    void ApplyDeviceType(int deviceType);
    void SetTabs(const QStringList& tabs);
    void StartDeviceRescan();
    bool RescanDevices();
    void OnRescanDone();

    // Handlers, named as the window's design names them.
    void BTN_OpenDevClick(QObject* sender);
    void BTN_UpdateFWClick(QObject* sender);
    void TC_TabsChange(QObject* sender);
    void STB_MainStatusDrawPanel(QPainter& painter, const QRect& rect);
    // The on-board buffer gauge from the grab worker; after each paint of the status panel.
    void RefreshBufferGauge();
    void Exit1Click(QObject* sender);
    void About1Click(QObject* sender);
    void EDIDEditor1Click(QObject* sender);
    void MetaData1Click(QObject* sender);
    void EventLog1Click(QObject* sender);
    void Preferences1Click(QObject* sender);

    // Analyser export (AnalyserExport.cpp).
    void QuorvelExportClick(QObject* sender);
    void CheckAnalyserExportEnd();
    // The save worker's gather-end callback (GUI thread).
    void LaunchAnalyser();
    // What the block's refusal adds to a failed export's text (the file in
    // the way and its owner, a full folder); empty when nothing.
    std::string ExportFailureReason() const;

    ControlWindowEngines engines_;
    ControlEngine& engine_;
    ConsoleForms& forms_;
    std::unique_ptr<ScreenSaver> screenSaver_;
    EventTable* events_;
    std::unique_ptr<Autoconfig> autoconfig_;
    bool shownOnce_ = false;
    bool shuttingDown_ = false;
    bool callbacksAttached_ = false;
    std::atomic<bool> rescanRunning_{false};
    bool resizeAllowed_ = false;
    bool previewFailureReported_ = false;
    DeviceSelection selection_;
    std::vector<QRadioButton*> deviceRadios_;
    std::vector<QRadioButton*> inputRadios_;
    // Analyser export state: the block, the analyser and why an export
    // failed. Made at the first export; the save worker writes it only while
    // gathering, the GUI thread reads it only after that.
    std::shared_ptr<AnalyserExportState> exportState_;

    // Controls, named as the window's design names them.
    QLabel* LB_DevOpenName = nullptr;
    QPushButton* BTN_Close = nullptr;
    QLabel* LB_VideoFormat = nullptr;
    QFrame* PNL_DevNotOpen = nullptr;
    QGroupBox* GBOX_DevList = nullptr;
    QFrame* PNL_OpenDev = nullptr;
    QLabel* LB_OpenMessage = nullptr;
    QPushButton* BTN_UpdateFW = nullptr;
    QPushButton* BTN_OpenDev = nullptr;
    TTabControl* TC_Tabs = nullptr;
    QStatusBar* STB_MainStatus = nullptr;
    OwnerDrawPanel* statusPanel0_ = nullptr;
    QLabel* statusPanel1_ = nullptr;
    QLabel* statusPanel2_ = nullptr;
    QAction* Exit1 = nullptr;
    QAction* EDIDEditor1 = nullptr;
    QAction* MetaData1 = nullptr;
    QAction* EventLog1 = nullptr;
    QAction* Preferences1 = nullptr;
    QAction* QuorvelExport = nullptr;
    QAction* About1 = nullptr;
    QTimer* ScrDisableTimer = nullptr;
    QTimer* StatusUpdate = nullptr;
    QVBoxLayout* devList_ = nullptr;
    // The tabs' pages: PNL_Main, PNL_FrameCompare, PNL_LVDS_Config, PNL_Crop.
    RecordTab* record_ = nullptr;
    CompareTab* compare_ = nullptr;
    LvdsTab* lvds_ = nullptr;
    CropTab* crop_ = nullptr;
};

}  // namespace trv::console
