// The capture operations of the link-event connection: whole FIFO records
// of card 0, packed from the start of a 512-byte block.
#include "device/connection/CaptureBlock.h"
#include "device/connection/CaptureCard.h"
#include "device/connection/Connection_TRV04_EventLog.h"
#include "device/hardware/VideoCardPort.h"
#include "device/core/EException.h"
#include "device/hardware/Hardware_TRV.h"
#include "trvapi32_errors.h"

#include <array>
#include <cstring>

namespace trv::dev {

namespace {

constexpr int kBlockWords = Connection_TRV04_EventLog::kBlockSize / 4;
constexpr int32_t kTimeStampMask = 0x3FFFF;

}  // namespace

StreamArbiter* Connection_TRV04_EventLog::Streams() const
{
    VideoCardPort* port = Card(0).VideoPort();
    if (!port)
        throw EException(ERR_DEVICE_NOT_OPEN);
    Hardware_TRV* hardware = port->Hardware();
    return hardware ? &hardware->Streams() : nullptr;
}

int Connection_TRV04_EventLog::StartCaptureImpl()
{
    StreamArbiter* streams = Streams();
    if (!streams)
        return ERR_NOT_SUPPORTED;
    const StreamArbiter::EventHold hold(*streams);
    streams->ClearEvents(hold);
    return 0;
}

int Connection_TRV04_EventLog::StopCaptureImpl()
{
    StreamArbiter* streams = Streams();
    if (!streams)
        return ERR_NOT_SUPPORTED;
    // Waits for a block read in progress.
    const StreamArbiter::EventHold hold(*streams);
    return 0;
}

int Connection_TRV04_EventLog::GetBlockImpl(int size, void* buffer, int* status, int* frameInfo)
{
    StreamArbiter* streams = Streams();
    if (!streams)
        return ERR_NOT_SUPPORTED;
    const StreamArbiter::EventHold hold(*streams);
    *status = 0;
    if (size != kBlockSize)
        return ERR_INVALID_PARAMETER;
    // Words land in an aligned block first; the caller's buffer may sit at
    // any address.
    std::array<uint32_t, kBlockWords> words{};
    int filled = 0;  // words
    int result = 0;
    // A full block ends the read: the record reader is never asked with no
    // room left.
    while (filled < kBlockWords) {
        bool overflow = false;
        const int count = streams->ReadEventRecord(hold, overflow, kBlockWords - filled, words.data() + filled);
        if (overflow)
            *status = static_cast<int>(CAPTURE_STATUS_HALTED | CAPTURE_STATUS_BUFFER_FULL);
        if (count < 0 && filled == 0)
            result = count;
        if (count <= 0 || count > kBlockWords - filled)
            break;
        filled += count;
        *frameInfo = static_cast<int32_t>(words[0] & kTimeStampMask);
        result = 4 * filled;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < kBlockWords; ++i) {
        const uint32_t w = words[static_cast<std::size_t>(i)];
        out[4 * i] = uint8_t(w);
        out[4 * i + 1] = uint8_t(w >> 8);
        out[4 * i + 2] = uint8_t(w >> 16);
        out[4 * i + 3] = uint8_t(w >> 24);
    }
    return result;
}

}  // namespace trv::dev
