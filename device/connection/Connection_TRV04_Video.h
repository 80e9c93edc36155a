#pragma once
// The connection of every video source: its property groups (timing,
// format and geometry, CRC, frame CRC, link status, compare), the
// properties that act on the cards at once, EDID and InfoFrames.
#include "device/connection/Connection_TRV.h"
#include "device/core/CaptureThread.h"
#include "device/hwio/HardwareRecords.h"
#include "device/kernels/FrameCompare.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace trv::dev {

class Hardware_TRV;
class VideoCardPort;

class Connection_TRV04_Video : public Connection_TRV {
public:
    Connection_TRV04_Video(CaptureDevice* device, int inputType);
    ~Connection_TRV04_Video() override;

    int Open() override;
    int CompareFrame(int width, int height, const void* frameA, const void* frameB, void* diff) override;

    // The crop-reset callback of the cards' timing poll.
    void OnCropInvalid();

    int InputType() const { return inputType_; }
    bool BlockSizeChanged() const { return blockSizeChanged_; }

protected:
    int StartCaptureImpl() override;
    int GetBlockImpl(int size, void* buffer, int* status, int* frameInfo) override;
    int StopCaptureImpl() override;

    // What each input kind adds: card preparation at open, its status bits,
    // how the card payloads form the picture, and a start refusal (-38).
    virtual int InputInit() { return 0; }
    virtual unsigned InputStatusBits() { return 0; }
    virtual int AssembleBlock(void* dest, int cardCount, CaptureThread* threads[]);
    // True when AssembleBlock does more than place the payloads one after
    // another.
    virtual bool MergesCards() { return false; }
    // Runs merge(firstLine, lines) over stripes of a picture of `lines` lines,
    // one stripe on the calling thread and one on each of the other cards'
    // capture threads, whose reads are done; the first error code or 0.
    // Stripes hold an even number of lines, so pixel pairs stay whole; a
    // picture too small to split runs as one stripe.
    int RunInStripes(int cardCount, CaptureThread* threads[], int width, int lines,
                     const std::function<int(int, int)>& merge);
    virtual bool InputCheck() { return false; }

    // Raises EException(ERR_DEVICE_NOT_OPEN) for a card without hardware.
    Hardware_TRV& CardHardware(int card) const;
    const FrameGeometry& Geometry() const { return geometry_; }
    int GroupIo(int group, bool commit) override;
    int TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode) override;

    VideoCardPort& Port(int card) const;
    void SetBlockSizeChanged(bool changed) { blockSizeChanged_ = changed; }

private:
    int UpdateTiming();
    int CommitFormat();
    int UpdateFormat();
    int CommitCrc();
    int UpdateCrc();
    int UpdateFrameCrc();
    int UpdateLinkStatus();
    int CommitCompare();
    int UpdateCompare();
    int EdidBlockIo(int block, uint8_t* data, int mode);
    int EdidBlockCount(int* count);
    int ReadAtOnce(int id, int32_t* value);
    bool AllLocked();
    void CreateCaptureThreads();
    unsigned CurrentStatus();
    int ReadCards(uint8_t* buffer, int size, int* status, int* frameInfo);
    int ReadFields(uint8_t* buffer, int size, int* status, int* frameInfo);

    // What the cards' crop callbacks hold: a poll thread may still call a
    // callback it took just before the connection went away.
    struct CropLink;

    int inputType_;
    std::shared_ptr<CropLink> cropLink_;
    Mutex timingLock_;
    Mutex formatLock_;
    Mutex compareLock_;
    std::atomic<bool> blockSizeChanged_{true};
    CompareSettings committedCompare_;
    CompareStatistics runningStatistics_{};

    // The geometry of the last format update: what every card's read holds.
    FrameGeometry geometry_{};
    int32_t framesLeft_ = -1;
    // One per card, and one for the second field of card 0; empty for cards
    // without hardware.
    std::vector<std::unique_ptr<CaptureThread>> captureThreads_;
    std::unique_ptr<CaptureThread> fieldThread_;
};

}  // namespace trv::dev
