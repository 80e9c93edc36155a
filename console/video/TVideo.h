#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QTabBar;
class QTimer;
class QImage;

#include "engine/core/UiPrompts.h"
#include "engine/records/SnapshotDescriptor.h"

namespace trv::console {

class Autoconfig;
class EventTable;
class PreviewEngine;
class RenderControl;

// The console's large window: the live preview (and, on further tabs, the
// engine's snapshots) with its status bar. It is created first and destroyed
// last; closing it ends the console.
class TVideo final : public QWidget {
    Q_OBJECT
public:
    explicit TVideo(PreviewEngine& engine, QWidget* parent = nullptr);
    ~TVideo() override;

    // Gives the display worker this window's render and size closures.
    void AttachEngine();
    // Clears what AttachEngine and PrepareForOpen installed in the workers.
    void DetachEngine();
    // Before a device opens: listens to the display worker (once).
    void PrepareForOpen();
    // The main window's refresh of its reference list, run when the
    // snapshot list changed here; empty to clear it.
    void SetReferenceListClosure(std::function<void()> closure);

    // Tabs: "Live Preview" and one per engine snapshot; keeps the selected
    // tab when it still exists, else selects the last.
    void RefreshSnapshotTabs();
    // Makes an image file a new snapshot; its name, or empty when it failed
    // (the user has seen why).
    std::string LoadImageFile(const std::string& fileName);

    // Closures of the display worker (GUI thread).
    void OnRenderWindowRequest(std::function<void()> repaint);
    void OnDisplaySize(int32_t width, int32_t height);
    static void OnDisplayStatus(void* data, const std::string& name, uint64_t changed, uint64_t state);

    void RescaleVideo();
    // The Snapshot button follows the main window's.
    void SetSnapshotEnabled(bool enabled);
    // Enables the frame compare's view modes.
    void SetModeButtonsEnabled(bool enabled);
    void UpdateStatusTexts();

    // One pixel of a YCbCr snapshot as (blue, green, red) in the low three bytes.
    static uint32_t YCbCrToRgb(int y, int cb, int cr);
    // Draws a snapshot's pixels into image (RGB32, the snapshot's size); only
    // whole pixels its data holds are read, the rest stays black.
    static void DrawSnapshot(const SnapshotDescriptor& snapshot, QImage& image);
    // Save dialog types and their format codes for a snapshot.
    static std::vector<FileFilter> SaveFilters(const SnapshotDescriptor& snapshot, std::vector<int32_t>& codes);

    // Handlers.
    void TS_TabsClick(QObject* sender);
    void BTN_SingleClick(QObject* sender);
    void BTN_SaveSnapClick(QObject* sender);
    void BTN_CloseClick(QObject* sender);
    void ChangeMode(QObject* sender);
    void StatusTimerTimer();
    void PNL_MessagePanelResize(QObject* sender);
    void CB_ScalingClick(QObject* sender);
    void CB_LockAspectClick(QObject* sender);
    void SC_LiveResize(QObject* sender);

    // Runs at the very end of the window's destruction: the console's own
    // shutdown, so the engine goes after every form.
    void SetShutdown(std::function<void()> shutdown) { shutdown_ = std::move(shutdown); }

    RenderControl* Render() const { return render_; }
    int32_t VideoWidth() const { return videoWidth_; }
    int32_t VideoHeight() const { return videoHeight_; }
    int ErrorDisplayDelay() const { return errorDisplayDelay_; }
    const QImage& SnapshotBitmap() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMessagePanels();
    void ShowMessage(uint64_t state);
    void SB_StatusDrawPanel();
    void FormShow();
    bool FormCloseQuery();

    PreviewEngine& engine_;
    EventTable* events_;
    std::unique_ptr<Autoconfig> autoconfig_;
    std::function<void()> referenceListClosure_;
    std::function<void()> shutdown_;

    int32_t loadCounter_ = 1;
    int32_t videoWidth_ = 640;
    int32_t videoHeight_ = 480;
    uint64_t lastShownState_ = 0;
    bool listenerRegistered_ = false;
    int32_t errorDisplayDelay_ = 15;
    bool shownOnce_ = false;

    QTabBar* TS_Tabs = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* BTN_Single = nullptr;
    QPushButton* BTN_SaveSnap = nullptr;
    QFrame* PNL_Scale = nullptr;
    QCheckBox* CB_Scaling = nullptr;
    QCheckBox* CB_LockAspect = nullptr;
    QFrame* PNL_LiveMode = nullptr;
    QRadioButton* RB_LiveVideo = nullptr;
    QRadioButton* RB_PixelAnalysis = nullptr;
    QRadioButton* RB_ErrorCumulation = nullptr;
    QPushButton* BTN_Close = nullptr;
    QScrollArea* SC_SnapShots = nullptr;
    QScrollArea* SC_Live = nullptr;
    QWidget* liveArea_ = nullptr;
    QStatusBar* SB_Status = nullptr;
    QLabel* statusPanels_[3] = {};
    RenderControl* render_ = nullptr;
    QFrame* PNL_MessagePanel = nullptr;
    QFrame* PNL_TextPanel = nullptr;
    QLabel* textLabel_ = nullptr;
    QFrame* PNL_Logo = nullptr;
    QLabel* IMG_SnapShot = nullptr;
    QTimer* StatusTimer = nullptr;
    std::unique_ptr<QImage> snapshotBitmap_;
    int32_t statusCount_ = 0;
};

}  // namespace trv::console
