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
std::atomic<int64_t> g_defaultStopMs{5000};

std::mutex g_stepHookLock;
std::function<void(const std::string&)> g_stepHook;
std::atomic<bool> g_stepHookSet{false};

void RunStepHook(const std::string& name)
{
    if (!g_stepHookSet.load())
        return;
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> guard(g_stepHookLock);
        hook = g_stepHook;
    }
    if (hook)
        hook(name);
}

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
    timeouts_.stop = std::chrono::milliseconds(g_defaultStopMs.load());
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

bool GenericThread::WaitFor(std::chrono::milliseconds limit)
{
    // Real time, as the pause time-out: the limit is the user's patience.
    const auto end = std::chrono::steady_clock::now() + limit;
    {
        std::unique_lock<std::mutex> guard(runLock_);
        if (!started_)
            return true;
        if (workerId_.load() == std::this_thread::get_id())
            throw std::logic_error("Worker thread '" + name_ + "' cannot wait for itself");
        if (!gui_->isGuiThread() && !finishedCv_.wait_until(guard, end, [this] { return finished_; }))
            return false;
    }
    if (gui_->isGuiThread()) {
        gui_->ServeUntil([this, end] { return Finished() || std::chrono::steady_clock::now() >= end; });
        if (!Finished())
            return false;
    }
    std::lock_guard<std::mutex> join(joinLock_);
    if (thread_.joinable())
        thread_.join();
    return true;
}

void GenericThread::Abandon() noexcept
{
    terminated_.store(true);
    abandoned_.store(true);
    // A body already on its way into a GUI call gets through it before the
    // owner goes on to take the GUI down; any later one parks.
    const auto out = [this] { return inGui_.load() == 0; };
    if (gui_->isGuiThread()) {
        try {
            gui_->ServeUntil(out);
        } catch (...) {
            // The dispatcher failed; the body parks when its call returns.
        }
    } else {
        while (!out())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> join(joinLock_);
    if (thread_.joinable())
        thread_.detach();
}

void GenericThread::Pause()
{
    {
        std::lock_guard<std::mutex> guard(runLock_);
        if (!bodyRunning_)
            return;
    }
    std::chrono::milliseconds limit;
    {
        std::lock_guard<std::mutex> guard(callbackLock_);
        limit = timeouts_.pause;
    }
    // A worker already found stuck in the step it still runs, or given up
    // on, is not waited for again: the GUI stays usable.
    const bool known = abandoned_.load() || stuckAt_.load() == stepsEnded_.load();
    if (pause_.LockFor(known ? std::chrono::milliseconds(0) : limit))
        return;
    const uint64_t step = stepsEnded_.load();
    const bool reported = stuckAt_.exchange(step) == step;
    const std::string trace = TraceText();
    std::string text = "Failed to pause thread ('" + name_ + "') - Thread stuck.";
    if (!trace.empty())
        text += "\nIf you see this message, please send the following line to Marovek\n" + trace;
    if (reported)
        throw ReportedError(text);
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
    ToGui([this, changed, reported] { Notify(changed, reported); });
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

GenericThreadTimeouts GenericThread::Timeouts() const
{
    std::lock_guard<std::mutex> guard(callbackLock_);
    return timeouts_;
}

GenericThreadTimeouts GenericThread::SetDefaultTimeouts(GenericThreadTimeouts timeouts)
{
    GenericThreadTimeouts old;
    old.stepWait = std::chrono::milliseconds(g_defaultStepWaitMs.exchange(timeouts.stepWait.count()));
    old.pause = std::chrono::milliseconds(g_defaultPauseMs.exchange(timeouts.pause.count()));
    old.stop = std::chrono::milliseconds(g_defaultStopMs.exchange(timeouts.stop.count()));
    return old;
}

void GenericThread::SetStepHook(std::function<void(const std::string& name)> hook)
{
    std::lock_guard<std::mutex> guard(g_stepHookLock);
    g_stepHookSet.store(static_cast<bool>(hook));
    g_stepHook = std::move(hook);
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

void GenericThread::Park()
{
    // Holding the pause mutex, if it does: every later pause fails at once.
    parked_.store(true);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void GenericThread::ParkIfAbandoned()
{
    if (abandoned_.load())
        Park();
}

void GenericThread::ToGui(const std::function<void()>& fn)
{
    // Announced before the check, so Abandon either sees the call coming and
    // serves it, or the body sees the abandonment and parks.
    inGui_.fetch_add(1);
    if (abandoned_.load()) {
        inGui_.fetch_sub(1);
        Park();
    }
    try {
        gui_->invokeSync(fn);
    } catch (...) {
        inGui_.fetch_sub(1);
        ParkIfAbandoned();
        throw;
    }
    inGui_.fetch_sub(1);
    ParkIfAbandoned();
}

void GenericThread::RunInGui(const std::function<void()>& fn) noexcept
{
    try {
        ToGui(fn);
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
            ParkIfAbandoned();
            halted_.store(true);
            return;
        }
        bool more;
        try {
            RunStepHook(name_);
            ParkIfAbandoned();
            more = params_.step(iteration_.load(), params_.stepParam);
        } catch (...) {
            stepsEnded_.fetch_add(1);
            ParkIfAbandoned();
            pause_.Unlock();
            throw;
        }
        stepsEnded_.fetch_add(1);
        ParkIfAbandoned();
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
            ToGui(afterStep);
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
    ParkIfAbandoned();
    if (!raised && params_.end) {
        try {
            ToGui(params_.end);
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
