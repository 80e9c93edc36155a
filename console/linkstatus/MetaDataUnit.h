#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "console/linkstatus/LinkStatusSources.h"

class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace trv {
struct DeviceDescriptor;
}

namespace trv::console {

class Autoconfig;
class EventTable;

// The "Link Status" window: on request it lists the InfoFrames, the link's
// video status, the measured sync timing and the audio status of the open
// input. The main form attaches the open device and names the input.
class TMetaData : public QWidget {
    Q_OBJECT
public:
    explicit TMetaData(LinkStatusSources& engine, QWidget* parent = nullptr);
    ~TMetaData() override;

    // The open device, or none; only its type is kept.
    void SetDevice(const DeviceDescriptor* device);
    // The open input's name, in the status bar.
    void SetStatusText(const std::string& text);

    // Handlers, named as the form's events; sender nullptr when code calls them.
    void BTN_UpdateStatusClick(QObject* sender);

    QLabel* Label1;
    QFrame* Panel1;
    QPushButton* BTN_UpdateStatus;
    QTreeWidget* LV_Status;
    QStatusBar* SB_Status;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormHide();

    EventTable* events_;
    LinkStatusSources& engine_;
    // The form's settings while it is shown: its placement.
    std::unique_ptr<Autoconfig> config_;
    std::optional<int> deviceType_;
    QLabel* inputPanel_;
    QLabel* updatePanel_;
};

}  // namespace trv::console
