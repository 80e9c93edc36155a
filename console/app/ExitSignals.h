#pragma once
#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace trv::console {

// SIGINT and SIGTERM end the console the normal way: the handler only writes
// to a pipe, and the GUI thread runs onSignal when it reads it. One instance
// per process; the previous handlers come back when it goes.
class ExitSignals final : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(std::function<void()> onSignal);
    ~ExitSignals() override;

private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace trv::console
