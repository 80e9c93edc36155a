#include "console/eventlog/CaptureIdentity.h"

#include <algorithm>

#include "console/eventlog/EventText.h"

namespace trv::console {

std::string CaptureIdentity::SerialText() const
{
    const auto end = std::find(Serial.begin(), Serial.end(), 0);
    return Latin1ToUtf8(Serial.data(), static_cast<size_t>(end - Serial.begin()));
}

const char* DeviceTypeName(uint8_t deviceType)
{
    static constexpr const char* kNames[6] = {"Unknown",     "TRV-04",    "TRV-04 LVDS",
                                              "TRV-04 KSTO", "TRV-04 DP", "TRV-04 QLVDS"};
    return kNames[deviceType < 6 ? deviceType : 0];
}

std::string CaptureInfoText(const CaptureIdentity& id)
{
    const auto& f = id.FpgaVersion;
    const auto& w = id.FirmwareVersion;
    const auto& c = id.ConsoleVersion;
    return FormatC("Captured from %s [%s] (FPGA V%d.%d.%d, FW V%d.%d.%d), with TRV04 Console V%d.%d.%d",
                   DeviceTypeName(id.DeviceType), id.SerialText().c_str(), VersionByte(f[0]), VersionByte(f[1]),
                   VersionByte(f[2]), VersionByte(w[0]), VersionByte(w[1]), VersionByte(w[2]), VersionByte(c[0]),
                   VersionByte(c[1]), VersionByte(c[2]));
}

}  // namespace trv::console
