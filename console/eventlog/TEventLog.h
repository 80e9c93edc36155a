#pragma once
#include <QHash>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

#include "console/eventlog/CaptureIdentity.h"
#include "console/eventlog/EventCodes.h"
#include "console/eventlog/EventLogEngine.h"
#include "console/eventlog/EvlFile.h"

class QAction;
class QCheckBox;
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

class TextGrid;

// The "Event Log" window: starts and stops the capture of link events on the
// selected input, lists the engine's events with filters and time formats,
// decodes the selected one, and loads and saves event logs. The events stay
// in the engine; the window reads them through EventLogEngine. Boxes and file
// dialogs go through the process's UiPrompts.
class TEventLog final : public QWidget {
    Q_OBJECT

public:
    // The engine may be null while there is none; the window then only shows.
    explicit TEventLog(EventLogEngine* engine, QWidget* parent = nullptr);
    ~TEventLog() override;

    // Registers the five notifications with the event grab worker; called
    // once the engine is ready.
    void AttachEventGrabber();

    // Handlers, by the controls they belong to.
    void BTN_StartCaptureClick();
    void BTN_StopCaptureClick();
    void BTN_LoadBinClick();
    void BTN_SaveBinClick();
    void ChangeFilters();
    void POP_TimeFromStartClick();
    void POP_ShowMilliClick();
    void POP_ShowTypeClick();
    void POP_ShowDecodedClick();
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

private:
    void BuildForm();
    void BuildPopupMenu();
    void SetPanel(int panel, const QString& text);
    // The list: new events appended, or everything listed again.
    void Refresh();
    void Rebuild();
    bool FormMouseWheel(QWheelEvent* event);
    void AddHeaderSection(const QString& caption, int width);
    int FindHeaderSection(const QString& caption) const;
    void SaveHeaderWidths();
    void LoadHeaderWidths();
    EventFilters Filters() const;
    void SaveTo(const std::string& path, EventLogFormat format);
    void SetSaveEnabledByEvents();

    EventLogEngine* engine_;
    TextGrid* grid_ = nullptr;
    CaptureIdentity identity_;
    bool timeFromPrevious_ = false;
    bool humanTime_ = false;
    bool dataLoaded_ = false;
    int shownEvents_ = 0;
    std::string lastSavePath_;
    std::string lastOpenPath_;
    // Section widths by caption, kept while a column is hidden.
    QHash<QString, int> headerWidths_;

    QCheckBox* CB_Show_IF = nullptr;
    QCheckBox* CB_Show_AV = nullptr;
    QCheckBox* CB_Show_GE = nullptr;
    QPushButton* BTN_StartCapture = nullptr;
    QPushButton* BTN_StopCapture = nullptr;
    QPushButton* BTN_LoadBin = nullptr;
    QPushButton* BTN_SaveBin = nullptr;
    QWidget* Panel1 = nullptr;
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
