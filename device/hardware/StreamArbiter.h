#pragma once
#include "device/core/Mutex.h"

#include <cstdint>

namespace trv::dev {

class HWIO_ARB;
class HWIO_AudIn;
class HWIO_DF;
class HWIO_EventLog;
class HWIO_SMUX;

// Who uses a card's streams. Video frames and audio blocks leave the card
// through one stream multiplexer, so the video and the audio capture take
// turns under card 0's stream lock, and each says here whether its capture
// runs. The link-event FIFO is read under a lock of its own. The connections
// go through these operations; none of them touches the blocks behind.
//
// The running flags are read and written only by a holder of the lock: a
// Hold is the proof every flag operation asks for. The per-card register
// operations take none, because a card array runs every card under card 0's
// lock.
class StreamArbiter {
public:
    StreamArbiter(HWIO_SMUX& smux, HWIO_ARB& arb, HWIO_DF& df, HWIO_AudIn& audIn, HWIO_EventLog& events);
    StreamArbiter(const StreamArbiter&) = delete;
    StreamArbiter& operator=(const StreamArbiter&) = delete;

    // Held around a capture's start, block reads and stop, and around the
    // format and channel updates that must not overlap a start or a stop.
    class Hold {
    public:
        explicit Hold(StreamArbiter& arbiter) : arbiter_(arbiter), lock_(&arbiter.streamMutex_) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        friend class StreamArbiter;
        StreamArbiter& arbiter_;
        MutexRequest lock_;
    };

    // Held around the link-event capture's start, block reads and stop.
    class EventHold {
    public:
        explicit EventHold(StreamArbiter& arbiter) : arbiter_(arbiter), lock_(&arbiter.eventMutex_) {}
        EventHold(const EventHold&) = delete;
        EventHold& operator=(const EventHold&) = delete;

    private:
        friend class StreamArbiter;
        StreamArbiter& arbiter_;
        MutexRequest lock_;
    };

    bool VideoRunning(const Hold& hold) const;
    void SetVideoRunning(const Hold& hold, bool running);
    bool AudioRunning(const Hold& hold) const;
    // Releases or stops the audio input and says so.
    void StartAudio(const Hold& hold);
    void StopAudio(const Hold& hold);
    // An audio block waits in the multiplexer while audio capture runs: the
    // video read steps aside for it.
    bool AudioWaiting(const Hold& hold);

    // This card's frame store and multiplexer.
    void SetSingleBlockMode(bool on);
    bool SingleBlockMode() const;
    bool FrameReady();
    void LatchFrame();
    uint32_t CaptureStatus();
    bool StreamReady();
    bool AudioPending();
    // Reset the multiplexer and switch it to the stream; false when it does
    // not switch in time.
    bool SelectVideo();
    bool SelectAudio();

    // The link-event FIFO (HWIO_EventLog::ReadRecord, Clear).
    int ReadEventRecord(const EventHold& hold, bool& overflow, int maxWords, uint32_t* dst);
    int ClearEvents(const EventHold& hold);

private:
    // Aborts on a hold of another card's arbiter: a flag read or written
    // without its own lock is a data race.
    void Check(const Hold& hold) const;
    void Check(const EventHold& hold) const;

    HWIO_SMUX& smux_;
    HWIO_ARB& arb_;
    HWIO_DF& df_;
    HWIO_AudIn& audIn_;
    HWIO_EventLog& events_;
    Mutex streamMutex_;
    Mutex eventMutex_;
    bool videoRunning_ = false;
    bool audioRunning_ = false;
};

}  // namespace trv::dev
