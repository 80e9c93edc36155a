#pragma once
#include <QDialog>

namespace trv::console {

// The About dialog, shown modally from Help > About; its result is not used.
class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace trv::console
