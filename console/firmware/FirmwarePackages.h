#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace trv::console {

// What the firmware dialog shows for a device type, and the package key
// (DEVTYPEID_*) its firmware blocks carry; -1 when the model cannot be updated.
struct FirmwareModel {
    const char* text;
    int packageTypeId;
};
FirmwareModel ModelOfDeviceType(int deviceType) noexcept;

// A card's version word: byte 0 major, byte 1 minor, byte 2 build, shown as
// major.minor.build in decimal.
std::string VersionText(uint32_t version);

// The firmware version of a package: its Jam block's.
struct PackageVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t build = 0;
};

constexpr const char* kBlocksMissing = "Firmware block(s) missing - File might be for a different TRV-04 grabber";

// A package that cannot be used; the message is the text to show.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens the package and reads its CDF, Jam and RBF blocks for the package
// key. Throws PackageError with the reader's text, or kBlocksMissing.
PackageVersion ReadPackageVersion(const std::string& path, int packageTypeId);

// The Jam version against the card's required one: the 16-bit build is
// compared with the required 8-bit build, so a build above 255 never matches.
bool MatchesRequired(const PackageVersion& version, uint32_t required) noexcept;

// The folder searched for packages: TRV_FIRMWARE_DIR, else share/Marovek/Firmware
// under the program's install prefix. Without a final "/".
std::string FirmwareFolder();

// The first package in the folder's listing order named "*.vxf" (any case)
// that is a regular file, holds the three blocks for the key and carries the
// required version; empty when none does. Unusable files are passed over.
std::string FindCompatiblePackage(const std::string& folder, int packageTypeId, uint32_t required);

// True for a path naming a regular file (a folder or a missing name is not).
bool IsRegularFile(const std::string& path);

}  // namespace trv::console
