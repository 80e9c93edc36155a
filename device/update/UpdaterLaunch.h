#pragma once
#include <mutex>
#include <string>
#include <sys/types.h>

namespace trv::dev {

// Folder of the firmware updater: TRV_SHARED_DIR, else the installed shared
// folder. Empty when neither can be had.
std::string SharedProgramFolder();

// Where the updater finds the card it programs: the PCI address of the
// card's bridge and the card's device type.
struct UpdaterTarget {
    int bus;
    int slot;
    int function;
    int deviceType;
};

// The updater process one card runs, so that another thread can stop it. The
// id is cleared under the lock before the process is reaped, so a signal
// never reaches a process that merely got the same id later.
class UpdaterProcess {
public:
    // Sends sig to the running updater; false when none runs.
    bool Signal(int sig);
    bool Running();

private:
    friend int RunFirmwareUpdater(const UpdaterTarget&, const char*, UpdaterProcess*);
    std::mutex mutex_;
    pid_t pid_ = 0;
};

// The environment variable that tells the updater which process started it:
// an updater whose starter has already gone ends at once.
inline constexpr const char* kUpdaterParentVariable = "TRV_UPDATER_PARENT";

// Runs the firmware updater for one card and waits for it: 0 when it ended
// with status 0; -17 without a shared folder, -55 without the updater, -56
// without the package, -1 for an unknown card type or a failed update (also
// one stopped by a signal). process, when given, holds the running updater.
int RunFirmwareUpdater(const UpdaterTarget& target, const char* packagePath, UpdaterProcess* process = nullptr);

}  // namespace trv::dev
