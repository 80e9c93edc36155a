#pragma once
// The nine input classes. Each creates its sources in API order: video,
// audio (DisplayPort, DVI and HDMI only), link events.
#include "device/connection/InputKinds.h"
#include "device/virtual/Source_TRV04.h"

#include <memory>

namespace trv::dev {

template <int Kind>
class Input_TRV04 final : public Input_TRV {
public:
    explicit Input_TRV04(VirtualDevice_TRV* device) : Input_TRV(device, Kind, InputCardCount(Kind))
    {
        AddSource(std::make_unique<Source_TRV04<Kind, SOURCE_TYPE_VIDEO>>(this));
        if constexpr (IsDigitalInput(Kind))
            AddSource(std::make_unique<Source_TRV04<Kind, SOURCE_TYPE_AUDIO>>(this));
        AddSource(std::make_unique<Source_TRV04<Kind, SOURCE_TYPE_EVENT_LOG>>(this));
    }
};

using Input_TRV04_DVI = Input_TRV04<INPUT_TYPE_DVI>;
using Input_TRV04_DLVDS = Input_TRV04<INPUT_TYPE_DLVDS>;
using Input_TRV04_DP = Input_TRV04<INPUT_TYPE_DP>;
using Input_TRV04_HDMI = Input_TRV04<INPUT_TYPE_HDMI>;
using Input_TRV04_QLVDS = Input_TRV04<INPUT_TYPE_QLVDS>;
using Input_TRV04_OLVDS = Input_TRV04<INPUT_TYPE_OLVDS>;
using Input_TRV04_SLVDS = Input_TRV04<INPUT_TYPE_SLVDS>;
using Input_TRV04_D2LVDS = Input_TRV04<INPUT_TYPE_D2LVDS>;
using Input_TRV04_Q2LVDS = Input_TRV04<INPUT_TYPE_Q2LVDS>;

}  // namespace trv::dev
