#pragma once
#include <QApplication>

namespace trv::console {

// The console's application object: what an event handler throws is shown in
// an error box and the loop goes on, as the class library's application did.
class ConsoleApplication final : public QApplication {
    Q_OBJECT
public:
    ConsoleApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace trv::console
