#pragma once
// The connection of the link-event sources of every input.
#include "device/connection/Connection_TRV.h"

namespace trv::dev {

class StreamArbiter;

class Connection_TRV04_EventLog : public Connection_TRV {
public:
    static constexpr int kBlockSize = 512;

    explicit Connection_TRV04_EventLog(CaptureDevice* device);
    int Open() override;

protected:
    int StartCaptureImpl() override;
    int GetBlockImpl(int size, void* buffer, int* status, int* frameInfo) override;
    int StopCaptureImpl() override;
    int GroupIo(int group, bool commit) override;
    int TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode) override;

private:
    // Card 0's link-event FIFO; null for a card without hardware behind it.
    StreamArbiter* Streams() const;
};

}  // namespace trv::dev
