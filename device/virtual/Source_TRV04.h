#pragma once
// The 21 source classes: one per input kind and source kind, each making
// the connection of its pair.
#include "device/connection/ConnectionFactory.h"
#include "device/virtual/Input_TRV.h"
#include "device/virtual/Source_TRV.h"
#include "device/virtual/VirtualDevice_TRV.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace trv::dev {

template <int InputKind, int SourceKind>
class Source_TRV04 final : public Source_TRV {
public:
    explicit Source_TRV04(Input_TRV* input) : Source_TRV(input, SourceKind) {}

protected:
    int CreateConnection() override
    {
        std::unique_ptr<Connection_TRV> connection = CreateConnection_TRV04(InputKind, SourceKind, &Input().Device());
        if (!connection)
            return ERR_NOT_SUPPORTED;
        Connection_TRV& made = *connection;
        SetConnection(std::move(connection));
        return made.Open();
    }
};

using Source_TRV04_DVI_Video = Source_TRV04<INPUT_TYPE_DVI, SOURCE_TYPE_VIDEO>;
using Source_TRV04_DVI_Audio = Source_TRV04<INPUT_TYPE_DVI, SOURCE_TYPE_AUDIO>;
using Source_TRV04_DVI_EventLog = Source_TRV04<INPUT_TYPE_DVI, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_DP_Video = Source_TRV04<INPUT_TYPE_DP, SOURCE_TYPE_VIDEO>;
using Source_TRV04_DP_Audio = Source_TRV04<INPUT_TYPE_DP, SOURCE_TYPE_AUDIO>;
using Source_TRV04_DP_EventLog = Source_TRV04<INPUT_TYPE_DP, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_HDMI_Video = Source_TRV04<INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO>;
using Source_TRV04_HDMI_Audio = Source_TRV04<INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO>;
using Source_TRV04_HDMI_EventLog = Source_TRV04<INPUT_TYPE_HDMI, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_SLVDS_Video = Source_TRV04<INPUT_TYPE_SLVDS, SOURCE_TYPE_VIDEO>;
using Source_TRV04_SLVDS_EventLog = Source_TRV04<INPUT_TYPE_SLVDS, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_DLVDS_Video = Source_TRV04<INPUT_TYPE_DLVDS, SOURCE_TYPE_VIDEO>;
using Source_TRV04_DLVDS_EventLog = Source_TRV04<INPUT_TYPE_DLVDS, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_QLVDS_Video = Source_TRV04<INPUT_TYPE_QLVDS, SOURCE_TYPE_VIDEO>;
using Source_TRV04_QLVDS_EventLog = Source_TRV04<INPUT_TYPE_QLVDS, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_OLVDS_Video = Source_TRV04<INPUT_TYPE_OLVDS, SOURCE_TYPE_VIDEO>;
using Source_TRV04_OLVDS_EventLog = Source_TRV04<INPUT_TYPE_OLVDS, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_D2LVDS_Video = Source_TRV04<INPUT_TYPE_D2LVDS, SOURCE_TYPE_VIDEO>;
using Source_TRV04_D2LVDS_EventLog = Source_TRV04<INPUT_TYPE_D2LVDS, SOURCE_TYPE_EVENT_LOG>;
using Source_TRV04_Q2LVDS_Video = Source_TRV04<INPUT_TYPE_Q2LVDS, SOURCE_TYPE_VIDEO>;
using Source_TRV04_Q2LVDS_EventLog = Source_TRV04<INPUT_TYPE_Q2LVDS, SOURCE_TYPE_EVENT_LOG>;

}  // namespace trv::dev
