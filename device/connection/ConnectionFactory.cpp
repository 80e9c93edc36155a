#include "device/connection/ConnectionFactory.h"

#include "device/connection/Connection_TRV04_Audio.h"
#include "device/connection/Connection_TRV04_D2LVDS_Video.h"
#include "device/connection/Connection_TRV04_DLVDS_Video.h"
#include "device/connection/Connection_TRV04_DP_Video.h"
#include "device/connection/Connection_TRV04_DVI_Video.h"
#include "device/connection/Connection_TRV04_EventLog.h"
#include "device/connection/Connection_TRV04_HDMI_Video.h"
#include "device/connection/Connection_TRV04_OLVDS_Video.h"
#include "device/connection/Connection_TRV04_Q2LVDS_Video.h"
#include "device/connection/Connection_TRV04_QLVDS_Video.h"
#include "device/connection/Connection_TRV04_SLVDS_Video.h"
#include "device/connection/InputKinds.h"

namespace trv::dev {

namespace {

std::unique_ptr<Connection_TRV> CreateVideo(int inputType, CaptureDevice* device)
{
    switch (inputType) {
        case INPUT_TYPE_DP:
            return std::make_unique<Connection_TRV04_DP_Video>(device);
        case INPUT_TYPE_DVI:
            return std::make_unique<Connection_TRV04_DVI_Video>(device);
        case INPUT_TYPE_HDMI:
            return std::make_unique<Connection_TRV04_HDMI_Video>(device);
        case INPUT_TYPE_SLVDS:
            return std::make_unique<Connection_TRV04_SLVDS_Video>(device);
        case INPUT_TYPE_DLVDS:
            return std::make_unique<Connection_TRV04_DLVDS_Video>(device);
        case INPUT_TYPE_D2LVDS:
            return std::make_unique<Connection_TRV04_D2LVDS_Video>(device);
        case INPUT_TYPE_QLVDS:
            return std::make_unique<Connection_TRV04_QLVDS_Video>(device);
        case INPUT_TYPE_OLVDS:
            return std::make_unique<Connection_TRV04_OLVDS_Video>(device);
        case INPUT_TYPE_Q2LVDS:
            return std::make_unique<Connection_TRV04_Q2LVDS_Video>(device);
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
