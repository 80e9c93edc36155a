#pragma once
#include <QWidget>

class QPushButton;

namespace trv::console {

// The compare-results window "Frame compare errors". The frame-compare tab
// sets its three mode flags before a compare, shows it and holds its save
// button off while the compare runs; it refuses to close meanwhile.
class TCompareErrors final : public QWidget {
    Q_OBJECT
public:
    explicit TCompareErrors(QWidget* parent = nullptr);

    bool referenceMode = false;
    bool previousMode = false;
    bool pixelCompare = false;

    // Shows the counters of the running compare.
    void Refresh();

    QPushButton* BTN_SaveCounters;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace trv::console
