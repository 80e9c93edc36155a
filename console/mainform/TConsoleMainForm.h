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
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QVBoxLayout;

namespace trv {
class TRVCore;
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
class RecordingEngine;
class RecordTab;
class ScreenSaver;
class TTabControl;
class OwnerDrawPanel;

// The engine as the control window and each of its tabs see it.
struct ControlWindowEngines {
    ControlEngine& window;
    RecordingEngine& record;
    CompareEngine& compare;
    LvdsEngine& lvds;
    CropEngine& crop;
};

// The control window "TRV Console - Controls": the device and input list,
// opening and closing a device, the firmware update with its device rescan,
// the grab worker's reports, the status bar with the on-board buffer gauge,
// the collapse when it loses focus, the tabs and the menus.
//
// The tabs' own controls and handlers live in files of their own (RecordTab,
// CompareTab, LvdsTab, CropTab, AnalyserExport); this class gives them their
// pages and calls them at the points the window's rules name.
class TConsoleMainForm final : public QMainWindow {
    Q_OBJECT
public:
    // Created visible: its first show (FormShow) runs before the constructor returns.
    TConsoleMainForm(TRVCore* core, ControlWindowEngines engines, ConsoleForms& forms,
                     std::unique_ptr<ScreenSaver> screenSaver, QWidget* parent = nullptr);
    ~TConsoleMainForm() override;

    // --- Start-up and shutdown ---
    void OnEngineReady();
    void DetachEngineCallbacks();
    static void OnCoreNotify(void* data, const AppMessage& message, bool& handled);
    // From now on the engine's end callback does nothing.
    void BeginShutdown() { shuttingDown_ = true; }
    // Waits (serving the GUI) for a device rescan that still runs.
    void WaitForRescan();

    // --- Devices ---
    void BuildDeviceList();
    void OnDeviceRadioClick(QObject* button);
    void OnInputRadioClick(QObject* button);
    void UpdateOpenButtons();
    bool ShowFirmwareState(const DeviceDescriptor* device);
    static void OnVideoStatusChanged(void* data, const std::string& threadName, uint64_t changed, uint64_t state);
    void OnDeviceOpened();
    void StartDeviceRescan();
    bool RescanDevices();
    void OnRescanDone();
    static void OnConsoleStatusChanged(void* data, int id, const std::string& longText, const std::string& shortWord);

    // --- Handlers of the window ---
    void BTN_OpenDevClick(QObject* sender);
    void BTN_CloseClick(QObject* sender);
    void BTN_UpdateFWClick(QObject* sender);
    void TC_TabsChange(QObject* sender);
    bool TC_TabsChanging();
    void STB_MainStatusDrawPanel(QPainter& painter, const QRect& rect);
    // The on-board buffer gauge from the grab worker; after each paint of the status panel.
    void RefreshBufferGauge();
    void StatusUpdateTimer();
    void ScrDisableTimerTimer();
    void FormActivate();
    void FormDeactivate();
    bool FormCanResize() const { return resizeAllowed; }
    bool FormCloseQuery();
    void Exit1Click(QObject* sender);
    void About1Click(QObject* sender);
    void EDIDEditor1Click(QObject* sender);
    void MetaData1Click(QObject* sender);
    void EventLog1Click(QObject* sender);
    void Preferences1Click(QObject* sender);

    // --- The record tab ---
    RecordTab& Record() const { return *record_; }

    // --- The frame-compare tab ---
    CompareTab& Compare() const { return *compare_; }

    // --- The LVDS mapping and crop tabs ---
    LvdsTab& Lvds() const { return *lvds_; }
    CropTab& Crop() const { return *crop_; }

    // --- Analyser export (AnalyserExport.cpp) ---
    void QuorvelExportClick(QObject* sender);
    void CheckAnalyserExportEnd();
    // The save worker's gather callback (its thread) and gather-end callback (GUI thread).
    bool GatherExportFrame(FrameDescriptor& frame);
    void LaunchAnalyser();
    // Analyser export state: the block, the analyser and why an export
    // failed. Made at the first export; the save worker writes it only while
    // gathering, the GUI thread reads it only after that.
    std::shared_ptr<struct AnalyserExportState> exportState;

    // Window state.
    int selectedDeviceIndex = 0;
    int selectedInputIndex = 0;
    std::string selectedDeviceCaption;
    std::string selectedInputCaption;
    QRadioButton* rememberedDeviceRadio = nullptr;
    std::vector<QRadioButton*> deviceRadios;
    std::vector<QRadioButton*> inputRadios;
    bool resizeAllowed = false;
    bool previewFailureReported = false;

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
    void SetClientHeight(int height);
    void ShowToolWindow(QWidget* window);
    void ShowDevicePanel(const QString& caption, bool list, bool buttons);
    // LB_DevOpenName's text, whole in its tooltip too.
    void ShowOpenDeviceName(const QString& text);
    // A note in the status bar for kStatusNoteMs, over the panels.
    void ShowStatusNote(const QString& text);
    void ReturnToDeviceList();
    void ApplyDeviceType(int deviceType);
    void SetTabs(const QStringList& tabs);

    TRVCore* core_;
    ControlWindowEngines engines_;
    ConsoleForms& forms_;
    std::unique_ptr<ScreenSaver> screenSaver_;
    EventTable* events_;
    std::unique_ptr<Autoconfig> autoconfig_;
    bool shownOnce_ = false;
    bool shuttingDown_ = false;
    bool callbacksAttached_ = false;
    std::atomic<bool> rescanRunning_{false};

public:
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
    QWidget* PNL_Main = nullptr;
    QWidget* PNL_FrameCompare = nullptr;
    QWidget* PNL_LVDS_Config = nullptr;
    QWidget* PNL_Crop = nullptr;
    QStatusBar* STB_MainStatus = nullptr;
    OwnerDrawPanel* statusPanel0 = nullptr;
    QLabel* statusPanel1 = nullptr;
    QLabel* statusPanel2 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* EDIDEditor1 = nullptr;
    QAction* MetaData1 = nullptr;
    QAction* EventLog1 = nullptr;
    QAction* Preferences1 = nullptr;
    QAction* QuorvelExport = nullptr;
    QAction* About1 = nullptr;
    QTimer* ScrDisableTimer = nullptr;
    QTimer* StatusUpdate = nullptr;

private:
    QVBoxLayout* devList_ = nullptr;
    RecordTab* record_ = nullptr;
    CompareTab* compare_ = nullptr;
    LvdsTab* lvds_ = nullptr;
    CropTab* crop_ = nullptr;
};

}  // namespace trv::console
