// The library's settings file is outside input: any bytes must parse.
#include "platform/settings/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    trv::IniFile ini = trv::IniFile::parse(text);
    ini.integer("Debug", "ResetDisabled", 0);
    ini.integer("Debug", "VersionCheckDisabled", 0);
    ini.value("debug", "resetdisabled");
    // Keys made from the input itself.
    size_t eq = text.find('=');
    if (eq != std::string_view::npos)
        ini.value(text.substr(0, eq), text.substr(eq + 1));
    return 0;
}
