// Initialisation of the engine on its init thread: bind the device library,
// make the workers and their rings, list the usable devices.
#include <cstring>
#include <exception>

#include "engine/core/ConsoleStatus.h"
#include "engine/core/GenericThread.h"
#include "engine/audio/AudioGrabThread.h"
#include "engine/audio/AudioSaverThread.h"
#include "engine/display/ConversionThread.h"
#include "engine/display/DisplayThread.h"
#include "engine/events/EventGrabThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/trvcore/TRVAPI32LIB.h"
#include "engine/trvcore/TRVCore.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv {

const char* InputTypeName(int32_t inputType) noexcept
{
    static constexpr const char* kNames[] = {
        "DVI",
        "LVDS Dual link",
        "DisplayPort",
        "HDMI",
        "LVDS Quad link",
        "LVDS Octo link",
        "LVDS Single link",
        "LVDS Dual link (2 cards)",
        "LVDS Quad link (4 cards)",
    };
    if (inputType < 0 || inputType >= static_cast<int32_t>(std::size(kNames)))
        return "Unknown";
    return kNames[inputType];
}

void TRVCore::StartInit(std::function<void()> endCallback)
{
    initFinished_ = false;
    GenericThreadParams params;
    params.freeOnTerminate = true;
    params.step = [this](int32_t iteration, int32_t) { return InitStep(iteration); };
    // Once destruction has begun the caller's forms may be gone.
    params.end = [this, endCallback = std::move(endCallback)] {
        if (!destroying_ && endCallback)
            endCallback();
    };
    params.exit = [this] { OnInitExit(); };
    new GenericThread("TRVCoreInit", std::move(params), false, gui_, prompts_);
}

void TRVCore::OnInitExit()
{
    initFinished_ = true;
    if (ConsoleStatus* status = GetConsoleStatus()) {
        status->Clear(CONSOLE_STATE_SEARCHING);
        status->Set(CONSOLE_STATE_WAITING);
    }
}

bool TRVCore::InitStep(int32_t iteration)
{
    if (destroying_)
        return false;
    switch (iteration) {
        case 0:
            SleepMs(200);
            return true;
        case 1: {
            int result = 0;
            api_ = std::make_unique<TRVAPI32LIB>(result, &apiVersion_[0], &apiVersion_[1], &apiVersion_[2]);
            return result == 0;
        }
        default:
            break;
    }
    // A worker that cannot be made (memory, a failed self-test) leaves the
    // engine not ready, so the caller reports the fatal init error.
    try {
        CreateWorkers();
    } catch (const std::exception&) {
        DestroyWorkers();
        return false;
    }
    EnumerateDevices();
    engineReady_ = true;
    return false;
}

void TRVCore::CreateWorkers()
{
    grab_ = std::make_unique<GrabThread>(gui_, prompts_);
    display_ = std::make_unique<DisplayThread>(gui_, prompts_);
    display_->SetPostMessage([this](uint32_t m, uintptr_t w, intptr_t l) { PostAppMessage(m, w, l); });
    conversion_ = std::make_unique<ConversionThread>(gui_, prompts_);
    audioGrab_ = std::make_unique<AudioGrabThread>(gui_, prompts_);
    audioSaver_ = std::make_unique<AudioSaverThread>(gui_, prompts_);
    LinkVideoRing();
    LinkAudioRing();
    eventGrab_ = std::make_unique<EventGrabThread>(*this, gui_, prompts_);
}

// The video ring: Grab -> Conversion -> Compare -> Display -> Saver -> back
// to Grab's free queue. A worker not built into the engine yet is left out
// and the ring closes over the others.
void TRVCore::LinkVideoRing()
{
    grab_->SetOutputQueue(conversion_->InputQueue());
    conversion_->SetOutputQueue(display_->InputQueue());
    display_->SetOutputQueue(grab_->FreeQueue());
}

// The audio ring: AudioGrab -> AudioSaver -> back to AudioGrab's free queue.
void TRVCore::LinkAudioRing()
{
    audioGrab_->SetOutputQueue(audioSaver_->InputQueue());
    audioSaver_->SetOutputQueue(audioGrab_->FreeQueue());
    AudioGrabThread* grab = audioGrab_.get();
    audioSaver_->SetFailureCallback([grab] { grab->RecordingFailed(); });
}

void TRVCore::EnumerateDevices()
{
    int type = 0;
    for (int i = 0; TRVAPI_Device_Enum(i, &type) == 0; ++i) {
        auto device = std::make_unique<DeviceDescriptor>();
        device->index = i;
        device->deviceType = type;
        int32_t versionCheck = 0;
        TRVAPI_Device_GetCardInfo(i, 0, CARD_INFO_VERSION_OK, 4, &versionCheck);
        if (versionCheck < 0)
            continue;
        device->firmwareUpdateNeeded = versionCheck == 0;
        int count = 0;
        if (TRVAPI_Device_GetCardCount(i, &count) == 0)
            device->cardCount = count;
        if (device->cardCount > 1 && !ReadCardInfos(i, *device))
            continue;
        struct Info {
            int id;
            int size;
            void* buffer;
        };
        const Info infos[] = {
            {CARD_INFO_PRODUCT_NAME, 20, device->productName},
            {CARD_INFO_SERIAL, 20, device->serialNumber},
            {CARD_INFO_DEVICE_NAME, 260, device->deviceName},
            {CARD_INFO_FPGA_VERSION, 4, &device->fpgaVersion},
            {CARD_INFO_EXPECTED_FPGA_VERSION, 4, &device->expectedFpgaVersion},
            {CARD_INFO_FIRMWARE_VERSION, 4, &device->firmwareVersion},
        };
        bool ok = true;
        for (const Info& info : infos)
            ok = ok && TRVAPI_Device_GetCardInfo(i, 0, info.id, info.size, info.buffer) == 0;
        // The texts stay terminated whatever the library wrote.
        device->productName[19] = device->serialNumber[19] = device->deviceName[259] = '\0';
        if (!ok || !EnumInputs(*device, i))
            continue;
        devices_.push_back(std::move(device));
    }
}

bool TRVCore::EnumInputs(DeviceDescriptor& device, int i)
{
    device.inputs.clear();
    int type = 0;
    for (int j = 0; TRVAPI_Device_EnumInputs(i, j, &type) == 0; ++j) {
        InputDescriptor input;
        input.index = j;
        input.inputType = type;
        std::strncpy(input.name, InputTypeName(type), sizeof input.name - 1);
        int kind = 0;
        for (int k = 0; TRVAPI_Device_EnumSources(i, j, k, &kind) == 0; ++k) {
            if (kind == SOURCE_TYPE_VIDEO)
                input.videoSource = k;
            else if (kind == SOURCE_TYPE_AUDIO)
                input.audioSource = k;
            else if (kind == SOURCE_TYPE_EVENT_LOG)
                input.eventSource = k;
        }
        device.inputs.push_back(input);
    }
    return !device.inputs.empty();
}

bool TRVCore::ReadCardInfos(int i, DeviceDescriptor& device)
{
    device.cards.assign(static_cast<std::size_t>(device.cardCount - 1), CardDescriptor{});
    for (int c = 1; c < device.cardCount; ++c) {
        CardDescriptor& card = device.cards[static_cast<std::size_t>(c - 1)];
        const bool ok = TRVAPI_Device_GetCardInfo(i, c, CARD_INFO_SERIAL, 20, card.serialNumber) == 0 &&
                        TRVAPI_Device_GetCardInfo(i, c, CARD_INFO_DEVICE_NAME, 260, card.deviceName) == 0 &&
                        TRVAPI_Device_GetCardInfo(i, c, CARD_INFO_FPGA_VERSION, 4, &card.fpgaVersion) == 0 &&
                        TRVAPI_Device_GetCardInfo(i, c, CARD_INFO_FIRMWARE_VERSION, 4, &card.firmwareVersion) == 0;
        if (!ok) {
            device.cards.clear();
            return false;
        }
        card.serialNumber[19] = card.deviceName[259] = '\0';
    }
    return true;
}

}  // namespace trv
