#include "device/hardware/StreamArbiter.h"

#include "device/hwio/HWIO_ARB.h"
#include "device/hwio/HWIO_AudIn.h"
#include "device/hwio/HWIO_DF.h"
#include "device/hwio/HWIO_EventLog.h"
#include "device/hwio/HWIO_SMUX.h"

#include <cstdlib>

namespace trv::dev {

StreamArbiter::StreamArbiter(HWIO_SMUX& smux, HWIO_ARB& arb, HWIO_DF& df, HWIO_AudIn& audIn, HWIO_EventLog& events)
    : smux_(smux), arb_(arb), df_(df), audIn_(audIn), events_(events)
{
}

void StreamArbiter::Check(const Hold& hold) const
{
    if (&hold.arbiter_ != this)
        std::abort();
}

void StreamArbiter::Check(const EventHold& hold) const
{
    if (&hold.arbiter_ != this)
        std::abort();
}

bool StreamArbiter::VideoRunning(const Hold& hold) const
{
    Check(hold);
    return videoRunning_;
}

void StreamArbiter::SetVideoRunning(const Hold& hold, bool running)
{
    Check(hold);
    videoRunning_ = running;
}

bool StreamArbiter::AudioRunning(const Hold& hold) const
{
    Check(hold);
    return audioRunning_;
}

void StreamArbiter::StartAudio(const Hold& hold)
{
    Check(hold);
    audIn_.SetHold(false);
    audioRunning_ = true;
}

void StreamArbiter::StopAudio(const Hold& hold)
{
    Check(hold);
    audIn_.SetHold(true);
    audioRunning_ = false;
}

bool StreamArbiter::AudioWaiting(const Hold& hold)
{
    Check(hold);
    return audioRunning_ && smux_.IsAudioPending();
}

void StreamArbiter::SetSingleBlockMode(bool on)
{
    df_.SetSingleBlockMode(on);
    arb_.singleBlockMode = on;
}

bool StreamArbiter::SingleBlockMode() const
{
    return df_.singleBlockMode;
}

bool StreamArbiter::FrameReady()
{
    return arb_.IsFrameReady();
}

void StreamArbiter::LatchFrame()
{
    arb_.Latch();
}

uint32_t StreamArbiter::CaptureStatus()
{
    return arb_.ReadStatus();
}

bool StreamArbiter::StreamReady()
{
    return smux_.IsReady();
}

bool StreamArbiter::AudioPending()
{
    return smux_.IsAudioPending();
}

bool StreamArbiter::SelectVideo()
{
    smux_.Reset();
    return smux_.SelectVideo();
}

bool StreamArbiter::SelectAudio()
{
    smux_.Reset();
    return smux_.SelectAudio();
}

int StreamArbiter::ReadEventRecord(const EventHold& hold, bool& overflow, int maxWords, uint32_t* dst)
{
    Check(hold);
    return events_.ReadRecord(overflow, maxWords, dst);
}

int StreamArbiter::ClearEvents(const EventHold& hold)
{
    Check(hold);
    return events_.Clear();
}

}  // namespace trv::dev
