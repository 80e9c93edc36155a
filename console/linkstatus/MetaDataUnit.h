#pragma once
#include <optional>
#include <string>

#include <QWidget>

#include "console/linkstatus/LinkStatusSources.h"

class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace trv::console {

// The "Link Status" window: on request it lists the InfoFrames, the link's
// video status, the measured sync timing and the audio status of the open
// input. The main form attaches the open device and names the input.
class TMetaData : public QWidget {
    Q_OBJECT
public:
    // engine may be null (no engine: the Update button does nothing).
    explicit TMetaData(LinkStatusSources* engine, QWidget* parent = nullptr);

    // The open device's type (DEVICE_TYPE_*, CARD_TYPE_LVDS_ARRAY*), or none.
    void SetDevice(std::optional<int> deviceType);
    // The open input's name, in the status bar.
    void SetStatusText(const std::string& text);

    void BTN_UpdateStatusClick();

    QLabel* Label1;
    QFrame* Panel1;
    QPushButton* BTN_UpdateStatus;
    QTreeWidget* LV_Status;
    QStatusBar* SB_Status;

private:
    LinkStatusSources* engine_;
    std::optional<int> deviceType_;
    QLabel* inputPanel_;
    QLabel* updatePanel_;
};

}  // namespace trv::console
