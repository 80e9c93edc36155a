#pragma once
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "console/eventlog/CaptureIdentity.h"
#include "console/eventlog/EventCodes.h"
#include "console/eventlog/EventLogEngine.h"
#include "console/eventlog/EvlFile.h"

class QAction;
class QCheckBox;
class QFrame;
class QHeaderView;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QStandardItemModel;
class QTimer;
class QWheelEvent;

namespace trv::console {

class Autoconfig;
class EventTable;
class TextGrid;

// The "Event Log" window: starts and stops the capture of link events on the
// selected input, lists the engine's events with filters and time formats,
// decodes the selected one, and loads and saves event logs. The events stay
// in the engine; the window reads them through EventLogEngine. Boxes and file
// dialogs go through the process's UiPrompts; filters, modes, column widths
// and bounds are kept in the console's settings store from hide to show.
class TEventLog final : public QWidget {
    Q_OBJECT

public:
    explicit TEventLog(QWidget* parent = nullptr);
    ~TEventLog() override;

    // Called once the engine is ready: the window reads its events from then
    // on and registers the five notifications with its event grab worker.
    void AttachEventGrabber(EventLogEngine* engine);

    // Handlers, by the controls they belong to; sender is null when code
    // calls them (the shutdown stops a capture so).
    void BTN_StartCaptureClick(QObject* sender = nullptr);
    void BTN_StopCaptureClick(QObject* sender = nullptr);
    void BTN_LoadBinClick(QObject* sender = nullptr);
    void BTN_SaveBinClick(QObject* sender = nullptr);
    void ChangeFilters(QObject* sender = nullptr);
    void POP_TimeFromStartClick(QObject* sender = nullptr);
    void POP_ShowMilliClick(QObject* sender = nullptr);
    void POP_ShowTypeClick(QObject* sender = nullptr);
    void POP_ShowDecodedClick(QObject* sender = nullptr);
    void UpdateTimerEV();
    void SB_ListAreaResize();

    // The event grab worker's notifications.
    void OnCaptureStarted();
    void OnCaptureStartFailed();
    void OnCaptureStopped();
    void OnSourceReady();
    void OnSourceUnavailable();

    void ShowEventDetails(int row, uintptr_t data);
    void ShowCaptureInfo();

    // Text of a status bar panel (0 "Status", 1 the state, 2 capture information).
    QString PanelText(int panel) const;
    const CaptureIdentity& Identity() const { return identity_; }
    TextGrid* Grid() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildForm();
    void BuildPopupMenu();
    void SetPanel(int panel, const QString& text);
    // The list: new events appended, or everything listed again.
    void Refresh();
    void Rebuild();
    void SwitchMode(bool& mode, bool value);
    bool FormMouseWheel(QWheelEvent* event);
    void AddHeaderSection(const QString& caption, int width);
    int FindHeaderSection(const QString& caption) const;
    // The sections of the columns whose items are checked, widths restored.
    void ShowColumns();
    EventFilters Filters() const;
    void SaveTo(const std::string& path, EventLogFormat format);
    void SetSaveEnabledByEvents();

    EventLogEngine* engine_ = nullptr;
    TextGrid* grid_ = nullptr;
    EventTable* events_ = nullptr;
    std::unique_ptr<Autoconfig> Config;
    CaptureIdentity identity_;
    bool timeFromPrevious_ = false;
    bool humanTime_ = false;
    bool dataLoaded_ = false;
    bool listsCapture_ = false;  // the events held came from a capture, not a file
    int shownEvents_ = 0;
    std::string lastSavePath_;
    std::string lastOpenPath_;

    QCheckBox* CB_Show_IF = nullptr;
    QCheckBox* CB_Show_AV = nullptr;
    QCheckBox* CB_Show_GE = nullptr;
    QPushButton* BTN_StartCapture = nullptr;
    QPushButton* BTN_StopCapture = nullptr;
    QPushButton* BTN_LoadBin = nullptr;
    QPushButton* BTN_SaveBin = nullptr;
    QFrame* Panel1 = nullptr;
    QScrollArea* SB_ListArea = nullptr;
    QWidget* listContent_ = nullptr;
    QHeaderView* HC_Headers = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    QScrollBar* SB_YScroll = nullptr;
    QPlainTextEdit* Details = nullptr;
    QLabel* panels_[3] = {};
    QMenu* PopupMenu1 = nullptr;
    QAction* POP_ShowTimestamp = nullptr;
    QAction* POP_TimeFromStart = nullptr;
    QAction* POP_TimeFromPrevious = nullptr;
    QAction* POP_ShowMilli = nullptr;
    QAction* POP_ShowHumanTime = nullptr;
    QAction* POP_ShowType = nullptr;
    QAction* POP_ShowRaw = nullptr;
    QAction* POP_ShowRawOnly = nullptr;
    QAction* POP_ShowDecoded = nullptr;
    QTimer* UpdateTimer = nullptr;
};

}  // namespace trv::console
