#include "console/forms/QtGuiDispatcher.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>

namespace trv::console {

QtGuiDispatcher::QtGuiDispatcher() : guiThread_(std::this_thread::get_id())
{
    queue_.SetWakeup([this] { Wake(); });
}

QtGuiDispatcher::~QtGuiDispatcher()
{
    queue_.Close();
}

bool QtGuiDispatcher::isGuiThread() const
{
    return std::this_thread::get_id() == guiThread_;
}

void QtGuiDispatcher::Wake()
{
    // One queued wake-up at a time; it is cleared before the queue is drained,
    // so a closure queued meanwhile brings another.
    if (wakeQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            wakeQueued_.store(false);
            queue_.RunPending();
        },
        Qt::QueuedConnection);
}

void QtGuiDispatcher::invokeSync(std::function<void()> fn)
{
    if (isGuiThread())
        fn();
    else
        queue_.RunAndWait(std::move(fn));
}

void QtGuiDispatcher::post(std::function<void()> fn)
{
    queue_.Post(std::move(fn));
}

int QtGuiDispatcher::processPending()
{
    if (!isGuiThread())
        throw std::logic_error("processPending called outside the GUI thread");
    return queue_.RunPending();
}

void QtGuiDispatcher::ServeUntil(const std::function<bool()>& done)
{
    while (!done()) {
        int ran = processPending();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (ran == 0 && !done())
            queue_.WaitForTask(std::chrono::milliseconds(1));
    }
}

}  // namespace trv::console
