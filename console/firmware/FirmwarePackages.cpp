#include "console/firmware/FirmwarePackages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "trvapi32.h"
#include "trvapi32_props.h"
#include "updater/vxf/ConsoleVXFReader.h"

#ifndef TRV_DEFAULT_FIRMWARE_DIR
#define TRV_DEFAULT_FIRMWARE_DIR "/usr/local/share/Marovek/Firmware"
#endif

namespace trv::console {
namespace {

namespace fs = std::filesystem;

constexpr struct {
    int deviceType;
    FirmwareModel model;
} kModels[] = {
    {DEVICE_TYPE_LVDS, {"Model: TRV-04 LVDS", static_cast<int>(DEVTYPEID_LVDS)}},
    {DEVICE_TYPE_HDMI_DVI, {"Model: TRV-04 KSTO", static_cast<int>(DEVTYPEID_KSTO)}},
    {DEVICE_TYPE_DP, {"Model: TRV-04 DP", static_cast<int>(DEVTYPEID_DP)}},
    {CARD_TYPE_LVDS_ARRAY2, {"Model: TRV-04 QLVDS", static_cast<int>(DEVTYPEID_LVDS)}},
    {CARD_TYPE_LVDS_ARRAY4, {"Model: TRV-04 OLVDS", static_cast<int>(DEVTYPEID_LVDS)}},
};
constexpr FirmwareModel kUnknownModel{"Model: -Unknown- [Cannot update]", -1};

bool HasPackageExtension(const std::string& name)
{
    constexpr std::string_view ext = ".vxf";
    if (name.size() <= ext.size())
        return false;
    return std::equal(ext.begin(), ext.end(), name.end() - static_cast<std::ptrdiff_t>(ext.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The install prefix is the folder above the program's own.
std::string FolderBesideProgram()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return TRV_DEFAULT_FIRMWARE_DIR;
    return (self.parent_path().parent_path() / "share/Marovek/Firmware").string();
}

}  // namespace

FirmwareModel ModelOfDeviceType(int deviceType) noexcept
{
    for (const auto& row : kModels)
        if (row.deviceType == deviceType)
            return row.model;
    return kUnknownModel;
}

std::string VersionText(uint32_t version)
{
    return std::to_string(version & 0xFF) + "." + std::to_string((version >> 8) & 0xFF) + "." +
           std::to_string((version >> 16) & 0xFF);
}

PackageVersion ReadPackageVersion(const std::string& path, int packageTypeId)
{
    PackageVersion jam;
    try {
        // Closed again before the version is used: while it is open no
        // other process can read the package.
        const ConsoleVXFReader reader(path);
        const auto type = static_cast<uint32_t>(packageTypeId);
        PackageVersion other;
        if (packageTypeId < 0 ||
            reader.GetBlockVersion(type, VXF_BLOCK_CDF, other.build, other.major, other.minor) != VXF_OK ||
            reader.GetBlockVersion(type, VXF_BLOCK_JAM, jam.build, jam.major, jam.minor) != VXF_OK ||
            reader.GetBlockVersion(type, VXF_BLOCK_RBF, other.build, other.major, other.minor) != VXF_OK)
            throw PackageError(kBlocksMissing);
    } catch (const VxfError& e) {
        throw PackageError(e.what());
    }
    return jam;
}

bool MatchesRequired(const PackageVersion& version, uint32_t required) noexcept
{
    return version.major == (required & 0xFF) && version.minor == ((required >> 8) & 0xFF) &&
           version.build == ((required >> 16) & 0xFF);
}

std::string FirmwareFolder()
{
    std::string folder;
    if (const char* dir = std::getenv("TRV_FIRMWARE_DIR"); dir && *dir)
        folder = dir;
    else
        folder = FolderBesideProgram();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string FindCompatiblePackage(const std::string& folder, int packageTypeId, uint32_t required)
{
    std::error_code ec;
    // directory_iterator lists in the file system's own order.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (!HasPackageExtension(path.filename().string()) || !IsRegularFile(path.string()))
            continue;
        try {
            if (MatchesRequired(ReadPackageVersion(path.string(), packageTypeId), required))
                return path.string();
        } catch (const std::exception&) {
            // A package that cannot be read is simply not a candidate.
        }
    }
    return {};
}

}  // namespace trv::console
