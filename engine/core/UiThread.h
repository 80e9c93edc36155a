#pragma once
#include <functional>
#include <memory>
#include <string>

namespace trv {

class GenericThread;

// A thread a window starts for work that must not hold its GUI thread (the
// firmware update "_FW_Update", the device rescan "_RescanDevs"): its step
// runs on the thread until it returns false, its end and exit callbacks run
// in the GUI thread. It is a GenericThread without a pause between steps,
// started at once; a window uses it without reaching into the workers.
class UiThread final {
public:
    UiThread(std::string name, std::function<bool()> step, std::function<void()> end, std::function<void()> exit = {});
    // Terminates a running step's loop and waits for it.
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Waits for the thread to end; in the GUI thread it serves the thread's
    // GUI calls meanwhile.
    void WaitFor();

    // A thread nobody holds: it frees itself when it ends.
    static void StartDetached(std::string name, std::function<bool()> step, std::function<void()> end,
                              std::function<void()> exit);

private:
    std::unique_ptr<GenericThread> thread_;
};

}  // namespace trv
