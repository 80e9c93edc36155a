// The capture operations of the video connection: start and stop on every
// card, and the block read that gathers one picture from all of them.
#include "device/connection/CaptureBlock.h"
#include "device/connection/CaptureCard.h"
#include "device/connection/Connection_TRV04_Video.h"
#include "device/connection/PropertyIds.h"
#include "device/hardware/VideoCardPort.h"
#include "device/core/EException.h"
#include "device/hardware/Hardware_TRV.h"
#include "device/kernels/FieldMerge.h"
#include "platform/clock/Sleeper.h"
#include "platform/sync/AutoResetEvent.h"
#include "trvapi32_errors.h"

#include <cstring>
#include <vector>

namespace trv::dev {

namespace {

// A block that is not ready yet is asked for again after this pause.
constexpr int kRetryPauseMs = 3;

}  // namespace

Hardware_TRV& Connection_TRV04_Video::CardHardware(int card) const
{
    Hardware_TRV* hardware = Port(card).Hardware();
    if (!hardware)
        throw EException(ERR_DEVICE_NOT_OPEN);
    return *hardware;
}

void Connection_TRV04_Video::CreateCaptureThreads()
{
    const int cards = CardCount();
    std::vector<Hardware_TRV*> hardware;
    for (int i = 0; i < cards; ++i) {
        hardware.push_back(Port(i).Hardware());
        if (!hardware.back())
            return;
    }
    fieldThread_ = std::make_unique<CaptureThread>(hardware[0], "CaptureField");
    fieldThread_->Start();
    for (int i = 0; i < cards; ++i) {
        captureThreads_.push_back(std::make_unique<CaptureThread>(hardware[static_cast<std::size_t>(i)]));
        captureThreads_.back()->Start();
    }
}

unsigned Connection_TRV04_Video::CurrentStatus()
{
    unsigned status = 0;
    for (int i = 0; i < CardCount(); ++i)
        status |= CardHardware(i).Streams().CaptureStatus();
    return status | InputStatusBits();
}

int Connection_TRV04_Video::StartCaptureImpl()
{
    if (captureThreads_.empty())
        return blockSizeChanged_ ? ERR_BLOCK_SIZE_CHANGED : ERR_NOT_SUPPORTED;
    StreamArbiter& streams = CardHardware(0).Streams();
    const StreamArbiter::Hold hold(streams);
    if (blockSizeChanged_)
        return ERR_BLOCK_SIZE_CHANGED;
    if (InputCheck())
        return ERR_PIXEL_CLOCK_EXCEEDED;
    const int cards = CardCount();
    if (cards > 1 && geometry_.interlaced)
        return ERR_INTERLACE_CARD_ARRAY;
    CaptureRequest request;
    request.mode = static_cast<int32_t>(Values().Get(PROP_CAPTURE_MODE));
    request.skip = static_cast<int32_t>(Values().Get(PROP_CAPTURE_SKIP));
    request.sequence = static_cast<int32_t>(Values().Get(PROP_CAPTURE_SEQUENCE));
    const bool singleBlock = request.mode != CAPTURE_MODE_CONTINUOUS;
    // The slaves first, so they wait for the master's first frame.
    for (int k = 1; k <= cards; ++k) {
        const int i = k % cards;
        Hardware_TRV& hardware = CardHardware(i);
        hardware.Streams().SetSingleBlockMode(singleBlock);
        framesLeft_ = singleBlock ? 1 : -1;
        const int result = hardware.SetupCapture(request, i == 0);
        if (result < 0)
            return result;
    }
    streams.SetVideoRunning(hold, true);
    return 0;
}

int Connection_TRV04_Video::StopCaptureImpl()
{
    StreamArbiter& streams = CardHardware(0).Streams();
    const StreamArbiter::Hold hold(streams);
    for (int i = 0; i < CardCount(); ++i) {
        const int result = CardHardware(i).StopCapture();
        if (result < 0)
            return result;
    }
    streams.SetVideoRunning(hold, false);
    return 0;
}

int Connection_TRV04_Video::GetBlockImpl(int size, void* buffer, int* status, int* frameInfo)
{
    if (captureThreads_.empty())
        return ERR_NOT_SUPPORTED;
    StreamArbiter& streams = CardHardware(0).Streams();
    const StreamArbiter::Hold hold(streams);
    const int cards = CardCount();
    const auto report = [&](unsigned bits) { *status = static_cast<int>(bits); };

    if (static_cast<int64_t>(size) != Values().Get(PROP_BLOCK_SIZE)) {
        report(CurrentStatus());
        return ERR_INVALID_PARAMETER;
    }
    if (framesLeft_ == 0) {
        report(CurrentStatus());
        return ERR_NO_MORE_FRAMES;
    }
    if (blockSizeChanged_) {
        report(CurrentStatus());
        return ERR_BLOCK_SIZE_CHANGED;
    }
    if (streams.AudioWaiting(hold)) {
        report(CurrentStatus() | CAPTURE_STATUS_BUSY);
        trv::SleepMs(kRetryPauseMs);
        return 0;
    }
    for (int i = 0; i < cards; ++i) {
        if (!CardHardware(i).Streams().FrameReady()) {
            report(CurrentStatus() | CAPTURE_STATUS_NO_BLOCK);
            return 0;
        }
    }
    for (int i = 0; i < cards; ++i)
        CardHardware(i).Streams().LatchFrame();
    const bool continuous = !streams.SingleBlockMode();
    if (continuous) {
        bool ready = true;
        for (int i = 0; i < cards && ready; ++i)
            ready = CardHardware(i).Streams().StreamReady();
        if (!ready) {
            const unsigned current = CurrentStatus();
            report(current);
            if (current & CAPTURE_STATUS_SIZE_CHANGED)
                blockSizeChanged_ = true;
            if (current & CAPTURE_STATUS_HALTED)
                return ERR_CAPTURE_HALTED;
            report(current | CAPTURE_STATUS_NO_BLOCK);
            trv::SleepMs(kRetryPauseMs);
            return 0;
        }
        for (int i = 0; i < cards; ++i) {
            if (!CardHardware(i).Streams().SelectVideo()) {
                report(CurrentStatus());
                return ERR_HW_TIMEOUT;
            }
        }
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int result =
        geometry_.interlaced ? ReadFields(bytes, size, status, frameInfo) : ReadCards(bytes, size, status, frameInfo);
    if (result >= 0 && framesLeft_ > 0)
        --framesLeft_;
    return result;
}

int Connection_TRV04_Video::ReadCards(uint8_t* buffer, int size, int* status, int* frameInfo)
{
    const int cards = CardCount();
    const int readSize = geometry_.fieldBytes;
    const int payload = readSize - CaptureCardTrailer::kSize;
    // The block size and the geometry come from one format update; a read
    // that would not fit the caller's block is refused, never written.
    if (payload < 0 || static_cast<int64_t>(readSize) * cards > size)
        return ERR_INVALID_PARAMETER;
    std::vector<CaptureThread*> threads;
    for (int i = 0; i < cards; ++i)
        threads.push_back(captureThreads_[static_cast<std::size_t>(i)].get());
    // A lone card whose payload is the picture sends its read (payload, then
    // trailer) in the block's own layout: straight into the caller's block.
    if (cards == 1 && !MergesCards()) {
        CaptureThread& card = *threads[0];
        card.ReadInto(buffer, readSize);
        *status = static_cast<int>(static_cast<unsigned>(card.status) | InputStatusBits());
        if (card.result < 0)
            return card.result;
        *frameInfo = card.frameInfo;
        return readSize;
    }
    std::vector<trv::AutoResetEvent*> done;
    for (CaptureThread* thread : threads)
        thread->Resize(readSize);
    // The other cards transfer on their threads while this one reads the
    // master: one hand-off fewer per block.
    for (int i = 1; i < cards; ++i) {
        threads[static_cast<std::size_t>(i)]->Trigger();
        done.push_back(&threads[static_cast<std::size_t>(i)]->DoneEvent());
    }
    threads[0]->ReadInto(threads[0]->Data(), threads[0]->Size());
    if (!trv::WaitForAll(done, -1, nullptr, CaptureThread::kHandOffSpinUs))
        return ERR_GENERIC;
    unsigned bits = 0;
    for (CaptureThread* thread : threads)
        bits |= static_cast<unsigned>(thread->status);
    *status = static_cast<int>(bits | InputStatusBits());
    for (CaptureThread* thread : threads)
        if (thread->result < 0)
            return thread->result;
    *frameInfo = threads[0]->frameInfo;
    const int assembled = AssembleBlock(buffer, cards, threads.data());
    if (assembled < 0)
        return assembled;
    uint8_t* trailer = buffer + static_cast<std::size_t>(payload) * static_cast<std::size_t>(cards);
    for (CaptureThread* thread : threads) {
        std::memcpy(trailer, thread->Trailer(), CaptureCardTrailer::kSize);
        trailer += CaptureCardTrailer::kSize;
    }
    return (payload + CaptureCardTrailer::kSize) * cards;
}

int Connection_TRV04_Video::AssembleBlock(void* dest, int cardCount, CaptureThread* threads[])
{
    auto* out = static_cast<uint8_t*>(dest);
    for (int i = 0; i < cardCount; ++i) {
        const int payload = threads[i]->PayloadSize();
        std::memcpy(out, threads[i]->Data(), static_cast<std::size_t>(payload));
        out += payload;
    }
    return 0;
}

int Connection_TRV04_Video::RunInStripes(int cardCount, CaptureThread* threads[], int width, int lines,
                                         const std::function<int(int, int)>& merge)
{
    // Odd pixel counts and tiny pictures go whole, so the merge's own checks
    // answer exactly as for one call.
    if (cardCount < 2 || lines < 2 * cardCount || (static_cast<int64_t>(width) * lines) % 2 != 0)
        return merge(0, lines);
    std::vector<int> first(static_cast<std::size_t>(cardCount) + 1);
    for (int i = 0; i <= cardCount; ++i)
        first[static_cast<std::size_t>(i)] = i == cardCount ? lines : lines / 2 * i / cardCount * 2;
    std::vector<int> results(static_cast<std::size_t>(cardCount), 0);
    std::vector<trv::AutoResetEvent*> done;
    for (int i = 1; i < cardCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        int* result = &results[k];
        const int begin = first[k], count = first[k + 1] - first[k];
        threads[i]->TriggerJob([&merge, result, begin, count] { *result = merge(begin, count); });
        done.push_back(&threads[i]->DoneEvent());
    }
    results[0] = merge(0, first[1]);
    if (!trv::WaitForAll(done, -1, nullptr, CaptureThread::kHandOffSpinUs))
        return ERR_GENERIC;
    for (int result : results)
        if (result < 0)
            return result;
    return 0;
}

int Connection_TRV04_Video::ReadFields(uint8_t* buffer, int size, int* status, int* frameInfo)
{
    const int readSize = geometry_.fieldBytes;
    const int payload = readSize - CaptureCardTrailer::kSize;
    if (payload < 0 || 2 * static_cast<int64_t>(payload) + CaptureCardTrailer::kSize > size)
        return ERR_INVALID_PARAMETER;
    CaptureThread& first = *captureThreads_[0];
    first.Resize(readSize);
    first.Trigger();
    if (first.DoneEvent().wait(-1) != trv::WaitResult::Signalled)
        return ERR_GENERIC;
    unsigned bits = InputStatusBits() | static_cast<unsigned>(first.status);
    *status = static_cast<int>(bits);
    if (first.result < 0)
        return first.result;
    *frameInfo = first.frameInfo;

    StreamArbiter& streams = CardHardware(0).Streams();
    if (!streams.SingleBlockMode() && !streams.SelectVideo())
        return ERR_HW_TIMEOUT;
    CaptureThread& second = *fieldThread_;
    second.Resize(readSize);
    second.Trigger();
    if (second.DoneEvent().wait(-1) != trv::WaitResult::Signalled)
        return ERR_GENERIC;
    bits |= static_cast<unsigned>(second.status);
    *status = static_cast<int>(bits);
    if (second.result < 0)
        return second.result;

    if (Values().Get(PROP_FIELD_MERGE) == 1) {
        const int lineBytes = geometry_.fieldWidth * geometry_.bytesPerPixel;
        const int woven = MergeFields(first.Data(), second.Data(), buffer, lineBytes, geometry_.fieldHeight);
        if (woven < 0)
            return woven;
    } else {
        std::memcpy(buffer, first.Data(), static_cast<std::size_t>(payload));
        std::memcpy(buffer + payload, second.Data(), static_cast<std::size_t>(payload));
    }
    std::memcpy(buffer + 2 * static_cast<std::size_t>(payload), first.Trailer(), CaptureCardTrailer::kSize);
    return 2 * payload + CaptureCardTrailer::kSize;
}

}  // namespace trv::dev
