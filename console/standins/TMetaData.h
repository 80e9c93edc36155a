#pragma once
#include <string>

#include <QWidget>

class QStatusBar;
class QLabel;

namespace trv {
struct DeviceDescriptor;
}

namespace trv::console {

// The link-status window "Link Status", shown from Tools > "Link Status ..."
// and hidden when the device is closed.
class TMetaData final : public QWidget {
    Q_OBJECT
public:
    explicit TMetaData(QWidget* parent = nullptr);

    // The device for the next status read, or none; empties the status list.
    void SetDevice(const DeviceDescriptor* device);
    // Panel 0 of the status bar.
    void SetInputName(const std::string& name);

    const DeviceDescriptor* Device() const { return device_; }

private:
    const DeviceDescriptor* device_ = nullptr;
    QLabel* inputPanel_;
    QLabel* updatePanel_;
};

}  // namespace trv::console
