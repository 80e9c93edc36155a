#include "device/update/UpdaterLaunch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/process/Process.h"
#include "trvapi32_errors.h"
#include "trvapi32_props.h"

#ifndef TRV_DEFAULT_SHARED_DIR
#define TRV_DEFAULT_SHARED_DIR "/usr/local/libexec/Marovek/Shared"
#endif

namespace trv::dev {

namespace {

bool IsFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The updater's id of each card type; 0 for a type it cannot program.
int UpdaterDeviceTypeId(int deviceType)
{
    switch (deviceType) {
        case DEVICE_TYPE_LVDS:
            return 4;
        case DEVICE_TYPE_HDMI_DVI:
            return 5;
        case DEVICE_TYPE_DP:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

std::string SharedProgramFolder()
{
    if (const char* dir = std::getenv("TRV_SHARED_DIR"); dir && *dir)
        return dir;
    return TRV_DEFAULT_SHARED_DIR;
}

bool UpdaterProcess::Signal(int sig)
{
    std::lock_guard<std::mutex> hold(mutex_);
    return pid_ > 0 && kill(pid_, sig) == 0;
}

bool UpdaterProcess::Running()
{
    std::lock_guard<std::mutex> hold(mutex_);
    return pid_ > 0;
}

int RunFirmwareUpdater(const UpdaterTarget& target, const char* packagePath, UpdaterProcess* process)
{
    std::string folder = SharedProgramFolder();
    if (folder.empty())
        return ERR_RESOURCE_NOT_FOUND;
    std::string updater = folder + "/TRVFwUpd32";
    if (!IsFile(updater))
        return ERR_EXECUTABLE_NOT_FOUND;
    if (packagePath == nullptr || !IsFile(packagePath))
        return ERR_FILE_NOT_FOUND;
    const int dtid = UpdaterDeviceTypeId(target.deviceType);
    if (dtid == 0)
        return ERR_GENERIC;
    // The described command line, as an argument vector: no shell and no
    // quoting, so a path with spaces or quotes reaches the updater whole.
    std::vector<std::string> args = {updater,
                                     "-bus",
                                     std::to_string(target.bus),
                                     "-slot",
                                     std::to_string(target.slot),
                                     "-func",
                                     std::to_string(target.function),
                                     "-f",
                                     packagePath,
                                     "-dtid",
                                     std::to_string(dtid)};
    const std::vector<std::string> env = {std::string(kUpdaterParentVariable) + "=" + std::to_string(getpid())};
    pid_t pid = 0;
    {
        std::unique_lock<std::mutex> hold;
        if (process)
            hold = std::unique_lock<std::mutex>(process->mutex_);
        if (trv::SpawnProcess(updater, args, &pid, {}, env) != 0)
            return ERR_EXECUTABLE_NOT_FOUND;
        if (process)
            process->pid_ = pid;
    }
    if (process) {
        // Wait without reaping, forget the id, then reap.
        siginfo_t info{};
        while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
        std::lock_guard<std::mutex> hold(process->mutex_);
        process->pid_ = 0;
    }
    return trv::WaitProcess(pid).success() ? 0 : ERR_GENERIC;
}

}  // namespace trv::dev
