// Initialisation of the engine on its init thread: bind the device library,
// make the workers and their rings, list the usable devices.
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/ConsoleStatus.h"
#include "engine/core/GenericThread.h"
#include "engine/audio/AudioGrabThread.h"
#include "engine/audio/AudioSaverThread.h"
#include "engine/compare/CompareThread.h"
#include "engine/events/EventGrabThread.h"
#include "engine/display/ConversionThread.h"
#include "engine/display/DisplayThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVAPI32LIB.h"
#include "engine/trvcore/TRVCore.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

std::mutex hookLock;
std::function<void(const std::string&)> creationHook;

// Makes a worker, after the test hook had its say.
template <class Worker, class... Args>
std::unique_ptr<Worker> MakeWorker(const std::string& name, Args&&... args)
{
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> guard(hookLock);
        hook = creationHook;
    }
    if (hook)
        hook(name);
    return std::make_unique<Worker>(std::forward<Args>(args)...);
}

}  // namespace

void TRVCore::SetWorkerCreationHook(std::function<void(const std::string& worker)> hook)
{
    std::lock_guard<std::mutex> guard(hookLock);
    creationHook = std::move(hook);
}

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
    } catch (...) {
        DestroyWorkers();
        return false;
    }
    EnumerateDevices();
    engineReady_ = true;
    return false;
}

void TRVCore::CreateWorkers()
{
    grab_ = MakeWorker<GrabThread>("Grab", gui_, prompts_);
    display_ = MakeWorker<DisplayThread>("Display", gui_, prompts_);
    display_->SetPostMessage([this](uint32_t m, uintptr_t w, intptr_t l) { PostAppMessage(m, w, l); });
    saver_ = MakeWorker<SaverThread>("Saver", this, gui_, prompts_);
    compare_ = MakeWorker<CompareThread>("Compare", *this, gui_, prompts_);
    conversion_ = MakeWorker<ConversionThread>("Conversion", gui_, prompts_);
    LinkVideoRing();
    audioGrab_ = MakeWorker<AudioGrabThread>("AudioGrab", gui_, prompts_);
    audioSaver_ = MakeWorker<AudioSaverThread>("AudioSaver", gui_, prompts_);
    LinkAudioRing();
    eventGrab_ = MakeWorker<EventGrabThread>("Event Grab", *this, gui_, prompts_);
}

// Every frame travels the whole ring and is never copied (but into a snapshot
// or the preview buffer). The grab worker makes the frames and frees them; in
// between a frame belongs to the stage that holds it or has it queued, and
// each stage acts on its own flag and clears it.
std::array<RingStage<FrameDescriptor>*, 5> TRVCore::VideoRing() const
{
    return {
        grab_.get(),        // fills a free frame from the card; stamps the FRAME_MODE_* flags and the kind
        conversion_.get(),  // FRAME_CONVERT: the 8-bit (and 16-bit) pixels of deep-colour frames
        compare_.get(),     // FRAME_COMPARE: compares with the reference; may draw the errors into the frame
        display_.get(),     // FRAME_DISPLAY: into the preview buffer; a status kind becomes a display pulse
        saver_.get(),       // FRAME_RECORD, FRAME_SNAPSHOT: export, file, snapshot; then home to Grab's free queue
    };
}

// The audio grab worker makes the blocks and frees them.
std::array<RingStage<AudioBlockDescriptor>*, 2> TRVCore::AudioRing() const
{
    return {
        audioGrab_.get(),   // fills a free block from the card; stamps AUDIO_BLOCK_RECORD or AUDIO_BLOCK_END
        audioSaver_.get(),  // AUDIO_BLOCK_RECORD: into the file, AUDIO_BLOCK_END closes it; then home
    };
}

// A worker not built into the engine yet is left out and the ring closes
// over the others.
void TRVCore::LinkVideoRing()
{
    RingStage<FrameDescriptor>::Link(VideoRing());
    if (saver_) {
        // A frame that cannot be written ends the recording as the frame limit does.
        GrabThread* grab = grab_.get();
        saver_->SetRecordFailedCallback([grab](const std::string& reason) { grab->EndRecordCapture(reason); });
    }
}

void TRVCore::LinkAudioRing()
{
    RingStage<AudioBlockDescriptor>::Link(AudioRing());
    AudioGrabThread* grab = audioGrab_.get();
    audioSaver_->SetFailureCallback([grab](const std::string& reason) { grab->RecordingFailed(reason); });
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
