// The capture operations of the audio connection. Audio blocks travel
// through card 0's stream multiplexer between the video frames, so every
// step holds card 0's stream lock that the video connection holds too.
#include "device/connection/CaptureBlock.h"
#include "device/connection/Connection_TRV04_Audio.h"
#include "device/connection/PropertyIds.h"
#include "device/hardware/Hardware_TRV.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

#include <cstring>

namespace trv::dev {

namespace {

constexpr int kRetryPauseMs = 3;
constexpr int kUnitBytes = 16;
// Only the channel number survives in the words of a start's first block.
constexpr uint32_t kFirstBlockKeep = 0xF0000000u;

uint32_t GetWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

int Connection_TRV04_Audio::StartCaptureImpl()
{
    Hardware_TRV* hardware = MasterHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    StreamArbiter& streams = hardware->Streams();
    const StreamArbiter::Hold hold(streams);
    if (blockSizeChanged_)
        return ERR_BLOCK_SIZE_CHANGED;
    streams.StartAudio(hold);
    firstBlock_ = true;
    return 0;
}

int Connection_TRV04_Audio::StopCaptureImpl()
{
    Hardware_TRV* hardware = MasterHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    StreamArbiter& streams = hardware->Streams();
    const StreamArbiter::Hold hold(streams);
    streams.StopAudio(hold);
    return 0;
}

int Connection_TRV04_Audio::GetBlockImpl(int size, void* buffer, int* status, int* frameInfo)
{
    Hardware_TRV* hardware = MasterHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    StreamArbiter& streams = hardware->Streams();
    const StreamArbiter::Hold hold(streams);
    const auto cardStatus = [&] { *status = static_cast<int>(streams.CaptureStatus()); };
    const auto waitABit = [&] {
        cardStatus();
        trv::SleepMs(kRetryPauseMs);
        return 0;
    };
    if (!streams.VideoRunning(hold))
        return waitABit();
    if (blockSizeChanged_) {
        cardStatus();
        return ERR_BLOCK_SIZE_CHANGED;
    }
    if (static_cast<int64_t>(size) != static_cast<int64_t>(kUnitBytes) * blockUnits_) {
        cardStatus();
        return ERR_INVALID_PARAMETER;
    }
    streams.LatchFrame();
    if (!streams.StreamReady() || !streams.AudioPending())
        return waitABit();
    if (!streams.SelectAudio()) {
        cardStatus();
        return ERR_HW_TIMEOUT;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int result = hardware->ReadBlock(bytes, size);
    if (result < 0)
        return result;
    if (firstBlock_) {
        const int words = blockUnits_ / 4;
        for (int i = 0; i < words; ++i)
            PutWord(bytes + 4 * i, GetWord(bytes + 4 * i) & kFirstBlockKeep);
        firstBlock_ = false;
    }
    *frameInfo = static_cast<int>(GetWord(bytes) >> 14);
    return size;
}

}  // namespace trv::dev
