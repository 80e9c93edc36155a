#include "device/connection/ConnectionFactory.h"

#include "device/connection/Connection_TRV04_Audio.h"
#include "device/connection/Connection_TRV04_DP_Video.h"
#include "device/connection/Connection_TRV04_DVI_Video.h"
#include "device/connection/Connection_TRV04_EventLog.h"
#include "device/connection/Connection_TRV04_HDMI_Video.h"
#include "device/connection/Connection_TRV04_LVDS_Video.h"
#include "device/connection/InputKinds.h"

namespace trv::dev {

namespace {

std::unique_ptr<Connection_TRV> CreateVideo(int inputType, CaptureDevice* device)
{
    if (const LvdsInputKind* lvds = FindLvdsInputKind(inputType))
        return std::make_unique<Connection_TRV04_LVDS_Video>(device, *lvds);
    switch (inputType) {
        case INPUT_TYPE_DP:
            return std::make_unique<Connection_TRV04_DP_Video>(device);
        case INPUT_TYPE_DVI:
            return std::make_unique<Connection_TRV04_DVI_Video>(device);
        case INPUT_TYPE_HDMI:
            return std::make_unique<Connection_TRV04_HDMI_Video>(device);
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<Connection_TRV> CreateConnection_TRV04(int inputType, int sourceType, CaptureDevice* device)
{
    switch (sourceType) {
        case SOURCE_TYPE_VIDEO:
            return CreateVideo(inputType, device);
        case SOURCE_TYPE_AUDIO:
            if (!IsDigitalInput(inputType))
                return nullptr;
            return std::make_unique<Connection_TRV04_Audio>(device);
        case SOURCE_TYPE_EVENT_LOG:
            return std::make_unique<Connection_TRV04_EventLog>(device);
        default:
            return nullptr;
    }
}

}  // namespace trv::dev
