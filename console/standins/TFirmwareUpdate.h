#pragma once
#include <QDialog>

namespace trv {
struct DeviceDescriptor;
}

namespace trv::console {

// The firmware-update dialog: the control window hands it the selected
// device and shows it modally; OK after an update attempt.
class TFirmwareUpdate final : public QDialog {
    Q_OBJECT
public:
    explicit TFirmwareUpdate(QWidget* parent = nullptr);

    void SetDevice(DeviceDescriptor* device);
    DeviceDescriptor* Device() const { return device_; }

private:
    DeviceDescriptor* device_ = nullptr;
};

}  // namespace trv::console
