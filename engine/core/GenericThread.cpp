#include "engine/core/GenericThread.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/core/GuiDispatcher.h"
#include "engine/core/UiPrompts.h"
#include "platform/clock/Sleeper.h"

namespace trv {
namespace {

std::atomic<int64_t> g_defaultStepWaitMs{10000};
std::atomic<int64_t> g_defaultPauseMs{5000};

constexpr const char* kUnsavedWork =
    "\rIf you have unsaved work, you might still be able to save it ... \r\n\r\nTerminate program now?";

// The threads of workers that free themselves. Their body ends with the exit
// call-back and the delete, but the thread itself ends a little later, when
// its thread-local data (the GUI library's among it) is freed; a process that
// ends right after the exit call-back would end under it. So their handles
// are kept: those whose body has left are joined when the next one starts,
// and when the process ends, after a short wait for bodies still leaving.
class SelfFreeingThreads {
public:
    void Start(std::function<void()> body)
    {
        auto left = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([body = std::move(body), left] {
            body();
            left->store(true);
        });
        std::lock_guard<std::mutex> guard(lock_);
        std::erase_if(threads_, [](Entry& e) {
            if (!e.left->load())
                return false;
            e.thread.join();
            return true;
        });
        threads_.push_back({std::move(thread), std::move(left)});
    }

    ~SelfFreeingThreads()
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (Entry& e : threads_) {
            while (!e.left->load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // One still in its body at the end is left to the system.
            if (e.left->load())
                e.thread.join();
            else
                e.thread.detach();
        }
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> left;
    };
    std::mutex lock_;
    std::vector<Entry> threads_;
};

SelfFreeingThreads& SelfFreeing()
{
    static SelfFreeingThreads threads;
    return threads;
}

}  // namespace

GenericThread::GenericThread(std::string name, GenericThreadParams params, bool createSuspended, GuiDispatcher* gui,
                             UiPrompts* prompts)
    : name_(std::move(name)), params_(std::move(params)), gui_(gui ? gui : CurrentGuiDispatcher()), prompts_(prompts)
{
    if (!gui_)
        throw std::logic_error("No GUI dispatcher for worker thread '" + name_ + "'");
    timeouts_.stepWait = std::chrono::milliseconds(g_defaultStepWaitMs.load());
    timeouts_.pause = std::chrono::milliseconds(g_defaultPauseMs.load());
    if (!createSuspended)
        Start();
}

GenericThread::~GenericThread()
{
    if (workerId_.load() == std::this_thread::get_id())
        return;  // a thread that frees itself is deleted by its own body
    Terminate();
    WaitFor();
}

void GenericThread::Start()
{
    std::lock_guard<std::mutex> guard(runLock_);
    if (started_)
        return;
    started_ = true;
    // Counted as running from here, so a Pause right after Start already holds
    // the first step back.
    bodyRunning_ = true;
    if (params_.freeOnTerminate)
        SelfFreeing().Start([this] { Execute(); });
    else
        thread_ = std::thread([this] { Execute(); });
}

void GenericThread::Terminate() noexcept
{
    terminated_.store(true);
}

bool GenericThread::Terminated() const noexcept
{
    return terminated_.load();
}

bool GenericThread::Finished() const
{
    std::lock_guard<std::mutex> guard(runLock_);
    return finished_;
}

void GenericThread::WaitFor()
{
    {
        std::unique_lock<std::mutex> guard(runLock_);
        if (!started_)
            return;
        if (workerId_.load() == std::this_thread::get_id())
            throw std::logic_error("Worker thread '" + name_ + "' cannot wait for itself");
        if (!gui_->isGuiThread())
            finishedCv_.wait(guard, [this] { return finished_; });
    }
    if (gui_->isGuiThread())
        gui_->ServeUntil([this] { return Finished(); });
    std::lock_guard<std::mutex> join(joinLock_);
    if (thread_.joinable())
        thread_.join();
}

void GenericThread::Pause()
{
    {
        std::lock_guard<std::mutex> guard(runLock_);
        if (!bodyRunning_)
            return;
    }
    std::chrono::milliseconds limit;
    std::string trace;
    {
        std::lock_guard<std::mutex> guard(callbackLock_);
        limit = timeouts_.pause;
    }
    if (pause_.LockFor(limit))
        return;
    trace = TraceText();
    std::string text = "Failed to pause thread ('" + name_ + "') - Thread stuck.";
    if (!trace.empty())
        text += "\nIf you see this message, please send the following line to Marovek\n" + trace;
    throw std::runtime_error(text);
}

void GenericThread::Resume()
{
    pause_.Unlock();
}

void GenericThread::SetState(uint64_t mask, uint64_t value)
{
    uint64_t changed;
    uint64_t reported;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        previous_ = state_ & ~pulseMask_;
        state_ |= value & ~mask;
        state_ &= ~mask | (mask & value);
        changed_ = (mask & value) | (previous_ ^ state_);
        state_ &= ~pulseMask_;
        changed = changed_;
        reported = state_ | (changed & pulseMask_);
        if (changed == 0 || listeners_.empty())
            return;
    }
    // The state lock is free again before anybody waits: a GUI-thread setter
    // that pauses this worker may run while the worker waits for the GUI.
    if (gui_->isGuiThread()) {
        Notify(changed, reported);
        return;
    }
    const bool release = workerId_.load() == std::this_thread::get_id() && pause_.OwnedByCaller();
    if (release)
        pause_.Unlock();
    gui_->invokeSync([this, changed, reported] { Notify(changed, reported); });
    if (!release)
        return;
    std::chrono::milliseconds limit;
    {
        std::lock_guard<std::mutex> guard(callbackLock_);
        limit = timeouts_.stepWait;
    }
    if (!pause_.LockFor(limit))
        throw std::runtime_error("Failed to continue thread execution after state change");
}

uint64_t GenericThread::State() const
{
    std::lock_guard<std::mutex> guard(stateLock_);
    return state_;
}

void GenericThread::Notify(uint64_t changed, uint64_t reported)
{
    std::vector<StateListener> listeners;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        listeners = listeners_;
    }
    for (const StateListener& listener : listeners) {
        // A listener removed meanwhile (also by an earlier callback) is not called.
        if ((listener.mask & changed) == 0 || !IsRegistered(listener.callback, listener.data))
            continue;
        listener.callback(listener.data, name_, changed, reported);
    }
}

bool GenericThread::IsRegistered(StateCallback callback, void* data) const
{
    std::lock_guard<std::mutex> guard(stateLock_);
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const StateListener& l) { return l.callback == callback && l.data == data; });
}

void GenericThread::AddStateListener(StateCallback callback, void* data, uint64_t mask)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    for (const StateListener& l : listeners_) {
        if (l.callback == callback && l.data == data)
            return;
    }
    try {
        listeners_.push_back(StateListener{mask, callback, data});
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Critical resource allocation error.");
    }
}

void GenericThread::RemoveStateListener(StateCallback callback, void* data)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const StateListener& l) { return l.callback == callback && l.data == data; });
    if (it != listeners_.end())
        listeners_.erase(it);
}

void GenericThread::SetPulseMask(uint64_t mask)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    pulseMask_ = mask;
}

void GenericThread::SetAfterStep(std::function<void()> callback)
{
    std::lock_guard<std::mutex> guard(callbackLock_);
    params_.afterStep = std::move(callback);
}

void GenericThread::SetTraceText(std::string text)
{
    std::lock_guard<std::mutex> guard(callbackLock_);
    traceText_ = std::move(text);
}

std::string GenericThread::TraceText() const
{
    std::lock_guard<std::mutex> guard(callbackLock_);
    return traceText_;
}

void GenericThread::SetTimeouts(GenericThreadTimeouts timeouts)
{
    std::lock_guard<std::mutex> guard(callbackLock_);
    timeouts_ = timeouts;
}

GenericThreadTimeouts GenericThread::SetDefaultTimeouts(GenericThreadTimeouts timeouts)
{
    GenericThreadTimeouts old;
    old.stepWait = std::chrono::milliseconds(g_defaultStepWaitMs.exchange(timeouts.stepWait.count()));
    old.pause = std::chrono::milliseconds(g_defaultPauseMs.exchange(timeouts.pause.count()));
    return old;
}

bool GenericThread::AskTerminate(const std::string& text)
{
    UiPrompts* prompts = prompts_ ? prompts_ : CurrentUiPrompts();
    if (!prompts) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return false;
    }
    if (!prompts->AskYesNo(PromptIcon::Error, text))
        return false;
    prompts->TerminateApplication();
    return true;
}

void GenericThread::ReportUnexpectedExit()
{
    AskTerminate("A worker thread ('" + name_ + "') has exited unexpectedly due to an unrecoverable error" +
                 kUnsavedWork);
}

void GenericThread::ReportHaltTimeout()
{
    AskTerminate("A worker thread ('" + name_ +
                 "') was halted but not resumed within allowed timeout. Thread forcibly terminated." + kUnsavedWork);
}

void GenericThread::RunInGui(const std::function<void()>& fn) noexcept
{
    try {
        gui_->invokeSync(fn);
    } catch (...) {
        // Nothing is left to report to once the body is ending.
    }
}

void GenericThread::RunLoop()
{
    while (!terminated_.load() && params_.step) {
        std::chrono::milliseconds limit;
        {
            std::lock_guard<std::mutex> guard(callbackLock_);
            limit = timeouts_.stepWait;
        }
        if (!pause_.LockFor(limit)) {
            halted_.store(true);
            return;
        }
        bool more;
        try {
            more = params_.step(iteration_.load(), params_.stepParam);
        } catch (...) {
            pause_.Unlock();
            throw;
        }
        if (!more)
            terminated_.store(true);
        pause_.Unlock();

        std::function<void()> afterStep;
        {
            std::lock_guard<std::mutex> guard(callbackLock_);
            // Taken before it runs, so a callback installed meanwhile survives.
            if (params_.oneShotAfterStep)
                afterStep = std::exchange(params_.afterStep, nullptr);
            else
                afterStep = params_.afterStep;
        }
        if (afterStep)
            gui_->invokeSync(afterStep);
        if (params_.sleepMs != 0 && !terminated_.load())
            SleepMs(params_.sleepMs);
        iteration_.fetch_add(1);
    }
}

void GenericThread::Execute()
{
    workerId_.store(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());

    bool raised = false;
    try {
        RunLoop();
    } catch (...) {
        raised = true;
    }
    if (!raised && params_.end) {
        try {
            gui_->invokeSync(params_.end);
        } catch (...) {
            raised = true;
        }
    }
    if (raised)
        RunInGui([this] { ReportUnexpectedExit(); });
    if (halted_.load())
        RunInGui([this] { ReportHaltTimeout(); });

    {
        std::lock_guard<std::mutex> guard(runLock_);
        bodyRunning_ = false;
    }
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        listeners_.clear();
        listeners_.shrink_to_fit();
    }
    if (params_.exit)
        RunInGui(params_.exit);

    if (params_.freeOnTerminate) {
        delete this;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(runLock_);
        finished_ = true;
    }
    finishedCv_.notify_all();
}

}  // namespace trv
