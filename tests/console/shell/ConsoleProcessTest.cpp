// The console program as a user runs it: started on the default bench, ended
// by Ctrl+C or a termination request at whatever point it has reached, it
// shuts down the normal way and exits 0, leaving no card held.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ipc/IpcName.h"
#include "tests/support/SafetyNet.h"

namespace {

namespace fs = std::filesystem;

// The device library's table of cards, made when the console's engine
// initialises the library.
fs::path DeviceTable()
{
    return fs::path(trv::ipc::ObjectPath("DeviceLookupTable.Plx.SharedLookupTable"));
}

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = testsupport::kSafetyNet)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int RunUntilSignal(int sig)
{
    pid_t pid = fork();
    if (pid == 0) {
        execl(TRV_CONSOLE_EXE, TRV_CONSOLE_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_TRUE(WaitFor([] { return fs::exists(DeviceTable()); }))
        << "the console never initialised the device library";
    kill(pid, sig);
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the console did not end after signal " << sig;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ConsoleProcess, CtrlCAndTerminationExitZeroAndReleaseTheCards)
{
    const std::string ini = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Marovek/TRV_Console.ini";
    for (int sig : {SIGINT, SIGTERM}) {
        fs::remove(ini);
        EXPECT_EQ(RunUntilSignal(sig), 0) << sig;
        // The last process out removes the shared table: no card stays held.
        EXPECT_FALSE(fs::exists(DeviceTable())) << sig;
        std::ifstream in(ini);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("[ConsoleMainForm]"), std::string::npos) << "the windows were saved on the way out";
    }
}

}  // namespace
