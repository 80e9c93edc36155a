// What the operator does before watching the live preview, for a benchmark
// that runs the console program itself: picks the card whose caption holds
// the given serial, its input of the given name, and presses Open. Loaded
// into TRV_Console as a Qt generic plugin
// (QT_QPA_GENERIC_PLUGINS=trvopendevice:<serial>/<input>), so the program
// under measurement is the one users run; once the device is open the
// plugin does nothing more.
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>

namespace {

QAbstractButton* FindButton(const std::function<bool(QAbstractButton*)>& match)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isVisible() && b->isEnabled() && match(b))
            return b;
    return nullptr;
}

class OpenDevice final : public QObject {
public:
    OpenDevice(QString serial, QString input) : serial_(std::move(serial)), input_(std::move(input))
    {
        // The forms exist only once the event loop runs.
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        QTimer::singleShot(0, this, [this] { timer_.start(); });
    }

private:
    void Step()
    {
        QAbstractButton* device = FindButton(
            [&](QAbstractButton* b) { return b->objectName().startsWith("RB_Device") && b->text().contains(serial_); });
        if (!device)
            return;
        if (!device->isChecked())
            device->click();
        const QString prefix = "RB_Input" + device->objectName().mid(int(sizeof("RB_Device")) - 1) + "_";
        QAbstractButton* input =
            FindButton([&](QAbstractButton* b) { return b->objectName().startsWith(prefix) && b->text() == input_; });
        if (!input)
            return;
        if (!input->isChecked())
            input->click();
        if (QAbstractButton* open = FindButton([](QAbstractButton* b) { return b->objectName() == "BTN_OpenDev"; })) {
            open->click();
            timer_.stop();
        }
    }

    QString serial_, input_;
    QTimer timer_;
};

class OpenDevicePlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "OpenDevicePlugin.json")
public:
    QObject* create(const QString& key, const QString& spec) override
    {
        if (key.compare("trvopendevice", Qt::CaseInsensitive) != 0)
            return nullptr;
        const QStringList parts = spec.split('/');
        if (parts.size() != 2)
            return nullptr;
        return new OpenDevice(parts[0], parts[1]);
    }
};

}  // namespace

#include "OpenDevicePlugin.moc"
