// An update whose program never ends, and its caller killed: the updater must
// not go on as an orphan, and while it runs nobody else gets the card.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#include "tests/updater/support/PackageBuilder.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace {

using namespace trv::upd::test;
using Clock = std::chrono::steady_clock;

// Children of pid whose program is the updater.
std::vector<pid_t> UpdatersOf(pid_t parent)
{
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        pid_t pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        size_t close = text.rfind(')');
        if (close == std::string::npos || text.find("(TRVFwUpd32)") == std::string::npos)
            continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
            out.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return out;
}

TEST(OrphanUpdater, EndsWithItsCallerAndHoldsTheCardMeanwhile)
{
    const std::string dir = TestDir("orphan_updater");
    WriteFile(dir + "/bench.json", BytesOf(R"({ "cards": [ { "model": "displayport", "serial": "D001F0501",)"
                                           R"( "jtag": { "devices": [ { "configBytes": 8000 } ] } } ] })"));
    setenv("TRV_SIM_CONFIG", (dir + "/bench.json").c_str(), 1);
    const std::string state = TestDir("orphan_updater_state");
    std::filesystem::remove_all(state);
    std::filesystem::create_directories(state);
    // The card model keeps state only in a folder private to the user.
    std::filesystem::permissions(state, std::filesystem::perms::owner_all);
    setenv("TRV_SIM_STATE_DIR", state.c_str(), 1);
    const std::string package = WriteDisplayPortPackage(
        dir + "/endless.vxf", "ACTION PROGRAM = SPIN;\nPROCEDURE SPIN;\nL: GOTO L;\nENDPROC;\n");
    // Orphans of our children come back to us, so we can reap and time them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    pid_t caller = fork();
    if (caller == 0) {
        if (TRVAPI_Initialize() != 0)
            _exit(1);
        TRVAPI_Device_UpdateFirmware(0, package.c_str());
        _exit(2);  // never: the program does not end
    }
    std::vector<pid_t> updaters;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while ((updaters = UpdatersOf(caller)).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(updaters.size(), 1u) << "no updater started";
    const pid_t updater = updaters[0];

    // While it programs, another process cannot open the card.
    EXPECT_EQ(testsupport::InChild([] {
                  void* handle = nullptr;
                  int rc = TRVAPI_Initialize() == 0 ? TRVAPI_Device_GetSourceHandle(0, 0, 0, &handle) : 99;
                  TRVAPI_Uninitialize();
                  return rc == ERR_DEVICE_ALREADY_OPEN ? 0 : 1;
              }),
              0);

    kill(caller, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(caller, &status, 0), caller);
    const auto killed = Clock::now();
    pid_t gone = 0;
    while ((gone = waitpid(updater, &status, WNOHANG)) == 0 && Clock::now() - killed < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (gone == 0) {
        kill(updater, SIGKILL);
        waitpid(updater, &status, 0);
    }
    EXPECT_EQ(gone, updater) << "the updater outlived its caller by more than a second";

    // And the card is free for the next process.
    EXPECT_EQ(testsupport::InChild([] {
                  void* handle = nullptr;
                  int rc = TRVAPI_Initialize() == 0 ? TRVAPI_Device_GetSourceHandle(0, 0, 0, &handle) : 99;
                  TRVAPI_Uninitialize();
                  return rc == 1 ? 0 : 1;
              }),
              0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    unsetenv("TRV_SIM_CONFIG");
}

}  // namespace
