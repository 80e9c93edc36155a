#pragma once
#include <memory>

#include <QDialog>

#include "console/about/AboutText.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace trv::console {

class Autoconfig;
class EventTable;

// The console's "About" dialog: the installed release, the console and
// device API versions and every device with its serials and versions,
// rebuilt each time it is shown.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(AboutInfoSource& engine, QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Handlers, named as the form's events; sender nullptr when code calls them.
    void BitBtn1Click(QObject* sender);

    // The installed release as major * 1000000 + minor * 1000 + release, from
    // the system-wide "InstVer" (read only); -1 when it is missing or not an
    // integer.
    static int ReadInstVer();

    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label3;
    QTextEdit* M_Info;
    QFrame* Panel1;
    QPushButton* BitBtn1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormHide();

    EventTable* events_;
    AboutInfoSource& engine_;
    // The form's settings while it is shown: its placement.
    std::unique_ptr<Autoconfig> config_;
};

}  // namespace trv::console
