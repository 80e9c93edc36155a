#include "console/app/InstalledFolders.h"

#include <cstdlib>
#include <filesystem>

namespace trv::console {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

void SetUnlessSet(const char* name, const fs::path& folder)
{
    const char* current = std::getenv(name);
    if ((!current || !*current) && IsFolder(folder))
        setenv(name, folder.c_str(), 1);
}

}  // namespace

void UseFoldersBesideProgram(const std::string& programFolder)
{
    fs::path prefix = fs::path(programFolder).parent_path();
    SetUnlessSet("TRV_SHARED_DIR", prefix / "libexec/Marovek/Shared");
    SetUnlessSet("TRV_FIRMWARE_DIR", prefix / "share/Marovek/Firmware");
    fs::path plugins = prefix / "lib/gstreamer-1.0";
    std::error_code ec;
    if (!fs::is_regular_file(plugins / "libgstmrvramsrc.so", ec))
        return;
    const char* current = std::getenv("GST_PLUGIN_PATH");
    std::string path = plugins.string();
    if (current && *current)
        path += ":" + std::string(current);
    setenv("GST_PLUGIN_PATH", path.c_str(), 1);
}

}  // namespace trv::console
