#pragma once
#include <string>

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

// Runs the firmware updater for one card and waits for it: 0 when it ended
// with status 0; -17 without a shared folder, -55 without the updater, -56
// without the package, -1 for an unknown card type or a failed update.
int RunFirmwareUpdater(const UpdaterTarget& target, const char* packagePath);

}  // namespace trv::dev
