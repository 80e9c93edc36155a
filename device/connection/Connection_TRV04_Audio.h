#pragma once
// The connection of the audio sources (DisplayPort, DVI, HDMI): blocks of
// samples from card 0 through the stream multiplexer it shares with video.
#include "device/connection/Connection_TRV.h"

namespace trv::dev {

class Hardware_TRV;

class Connection_TRV04_Audio : public Connection_TRV {
public:
    explicit Connection_TRV04_Audio(CaptureDevice* device);
    int Open() override;

protected:
    int StartCaptureImpl() override;
    int GetBlockImpl(int size, void* buffer, int* status, int* frameInfo) override;
    int StopCaptureImpl() override;
    int GroupIo(int group, bool commit) override;
    int TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode) override;

private:
    // Null for a card without hardware behind it.
    Hardware_TRV* MasterHardware() const;
    int CommitChannels();
    int UpdateChannels();
    int UpdateStatus();

    bool blockSizeChanged_ = true;
    bool firstBlock_ = true;
    int blockUnits_ = 0;
    int pendingUnits_ = 0;
};

}  // namespace trv::dev
