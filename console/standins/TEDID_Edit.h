#pragma once
#include <QWidget>

namespace trv::console {

// The EDID window "EDID Editor", shown from Tools > "EDID Editor ..." for
// HDMI/DVI and DisplayPort devices and hidden when the device is closed.
class TEDID_Edit final : public QWidget {
    Q_OBJECT
public:
    explicit TEDID_Edit(QWidget* parent = nullptr);
};

}  // namespace trv::console
