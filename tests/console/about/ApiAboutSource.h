#pragma once
// The about box's device records read through the exported API, as the
// engine reads them when it enumerates devices.
#include <array>
#include <optional>

#include "console/about/AboutText.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace abouttest {

class ApiAboutSource final : public trv::console::AboutInfoSource {
public:
    std::array<uint8_t, 3> ApiVersion() const override
    {
        int major = 0, minor = 0, build = 0;
        GetDLLVersion(&major, &minor, &build);
        return {static_cast<uint8_t>(major), static_cast<uint8_t>(minor), static_cast<uint8_t>(build)};
    }

    std::optional<trv::console::AboutDevice> GetDevice(int index) const override
    {
        int type = 0;
        if (TRVAPI_Device_Enum(index, &type) != 0)
            return std::nullopt;
        trv::console::AboutDevice d;
        TRVAPI_Device_GetCardCount(index, &d.cardCount);
        d.name = Text(index, 0, CARD_INFO_DEVICE_NAME, 260);
        d.serial = Text(index, 0, CARD_INFO_SERIAL, 20);
        TRVAPI_Device_GetCardInfo(index, 0, CARD_INFO_FIRMWARE_VERSION, 4, &d.firmwareVersion);
        TRVAPI_Device_GetCardInfo(index, 0, CARD_INFO_FPGA_VERSION, 4, &d.fpgaVersion);
        for (int card = 1; card < d.cardCount; ++card) {
            trv::console::AboutCard c;
            c.serial = Text(index, card, CARD_INFO_SERIAL, 20);
            TRVAPI_Device_GetCardInfo(index, card, CARD_INFO_FIRMWARE_VERSION, 4, &c.firmwareVersion);
            TRVAPI_Device_GetCardInfo(index, card, CARD_INFO_FPGA_VERSION, 4, &c.fpgaVersion);
            d.cards.push_back(c);
        }
        return d;
    }

private:
    static std::string Text(int index, int card, int id, int size)
    {
        std::string text(static_cast<size_t>(size), '\0');
        if (TRVAPI_Device_GetCardInfo(index, card, id, size, text.data()) != 0)
            return "";
        text.resize(text.find('\0'));
        return text;
    }
};

}  // namespace abouttest
