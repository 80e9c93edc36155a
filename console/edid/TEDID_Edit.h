#pragma once
#include <memory>

#include <QWidget>

#include "console/edid/EdidSource.h"
#include "eccodec.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace trv::console {

class Autoconfig;

// The EDID window "EDID Editor": hosts the codec window, reads the input's
// EDID into it and writes it back to the card on the codec's requests, and
// pulses the input's hot-plug line, on request and after a write.
class TEDID_Edit final : public QWidget {
    Q_OBJECT
public:
    explicit TEDID_Edit(EdidSource& source, QWidget* parent = nullptr);
    ~TEDID_Edit() override;

    // Ends a running hot-plug pulse now: the line it lowered goes high again.
    // The console calls it before it closes the device or selects another
    // input, while the pulse's source is still open.
    void EndHpdPulse();
    bool PulseRunning() const;

    EC_HANDLE Codec() const { return codec_; }

    // Handlers, named as the form's events.
    void BTN_GenerateHPDClick();
    void HPD_TimerTimer();
    void ED_HPD_LengthExit();
    // The codec's owner callback.
    void OnCodecNotify(int code, int value, const char* text);

    QFrame* PNL_EDID_Edit;
    QFrame* Panel1;
    QCheckBox* CB_AutoHPD;
    QLabel* Label2;
    QLineEdit* ED_HPD_Length;
    QLabel* Label1;
    QPushButton* BTN_GenerateHPD;
    QTimer* HPD_Timer;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void FormResize();
    void WriteRequest();
    void ReadRequest();
    void StartHpdPulse(void* handle);

    EdidSource& source_;
    EC_HANDLE codec_ = nullptr;
    bool embedded_ = false;
    std::unique_ptr<Autoconfig> settings_;
    // The source whose line the running pulse holds low.
    void* pulseHandle_ = nullptr;
};

}  // namespace trv::console
