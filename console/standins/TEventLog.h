#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

namespace trv {
class TRVCore;
}

namespace trv::console {

// The event-log window "Event Log", shown from Tools > "Event Log ..." and
// hidden when the device is closed. Link-event capture starts from its own
// controls; the shutdown stops it through BTN_StopCaptureClick.
class TEventLog final : public QWidget {
    Q_OBJECT
public:
    explicit TEventLog(QWidget* parent = nullptr);

    // Called once when the engine is ready.
    void AttachEventGrabber(TRVCore* core);
    // "Stop event capture"; the shutdown calls it with no sender.
    void BTN_StopCaptureClick(QObject* sender);

    QPushButton* BTN_StopCapture;

private:
    TRVCore* core_ = nullptr;
    QLabel* statusPanel_;
};

}  // namespace trv::console
