#include "platform/settings/DebugSettings.h"

#include "platform/settings/IniFile.h"

#include <cstdlib>

namespace trv {

std::string DeviceSettingsPath()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts, as the base-directory rules say.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return base + "/Marovek/TRVAPI32/TRV04.ini";
}

int ReadDebugSetting(const std::string& name, int defaultValue)
{
    return IniFile::load(DeviceSettingsPath()).integer("Debug", name, defaultValue);
}

}  // namespace trv
