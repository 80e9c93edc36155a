#include "console/about/AboutText.h"

#include "trv_version.h"

namespace trv::console {
namespace {

std::string Dotted(int a, int b, int c)
{
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

void AddDevice(std::vector<std::string>& lines, const AboutDevice& d)
{
    if (d.cardCount < 2) {
        lines.insert(lines.end(), {" ", "- " + d.name + " -", " ", "Serial: " + d.serial,
                                   "Firmware Version: " + VersionText(d.firmwareVersion),
                                   "FPGA Version: " + VersionText(d.fpgaVersion)});
        return;
    }
    lines.insert(lines.end(), {" ", "- [Array] " + d.name + " -", " ", "Master Serial: " + d.serial,
                               "Master Firmware Version: " + VersionText(d.firmwareVersion),
                               "Master FPGA Version: " + VersionText(d.fpgaVersion)});
    // Slaves count from 1: the first card after the master is slave 1.
    for (int k = 1; k < d.cardCount && k - 1 < static_cast<int>(d.cards.size()); ++k) {
        const AboutCard& card = d.cards[static_cast<size_t>(k - 1)];
        const std::string slave = "Slave (" + std::to_string(k) + ") ";
        lines.insert(lines.end(), {" ", slave + "Serial: " + card.serial,
                                   slave + "Firmware Version: " + VersionText(card.firmwareVersion),
                                   slave + "FPGA Version: " + VersionText(card.fpgaVersion)});
    }
}

}  // namespace

std::string GetFileVersionText()
{
    return Dotted(TRV_VERSION_MAJOR, TRV_VERSION_MINOR, TRV_VERSION_PATCH);
}

std::string VersionText(int32_t version)
{
    const auto v = static_cast<uint32_t>(version);
    return Dotted(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

std::vector<std::string> AboutLines(int instVer, const std::string& consoleVersion, const AboutInfoSource& engine)
{
    std::vector<std::string> lines = {""};
    if (instVer != -1) {
        const int major = instVer / 1000000, minor = instVer % 1000000 / 1000, release = instVer % 1000;
        std::string text = "TRV Release version " + std::to_string(major) + "." + std::to_string(minor);
        if (release != 0)
            text += " (R" + std::to_string(release) + ")";
        lines.insert(lines.end(), {text, "--"});
    }
    lines.push_back("TRV Console Version " + consoleVersion);
    const std::array<uint8_t, 3> api = engine.ApiVersion();
    lines.push_back("TRV [Internal API] Version " + Dotted(api[0], api[1], api[2]));
    lines.insert(lines.end(), {"--", "Configuration"});
    int index = 0;
    for (std::optional<AboutDevice> device; (device = engine.GetDevice(index)); ++index)
        AddDevice(lines, *device);
    if (index == 0)
        lines.insert(lines.end(), {"--", "No cards found"});
    return lines;
}

}  // namespace trv::console
