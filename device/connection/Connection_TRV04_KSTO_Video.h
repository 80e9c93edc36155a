#pragma once
// Video of the HDMI/DVI card's two connectors: the card processor told which
// connector feeds it, the link flags in the block status, and the
// connector's own hot-plug line.
#include "device/connection/Connection_TRV04_Video.h"

namespace trv::dev {

class Hardware_TRV04_KSTO;

class Connection_TRV04_KSTO_Video : public Connection_TRV04_Video {
public:
    ~Connection_TRV04_KSTO_Video() override;

    int HpdPulse(int milliseconds) override;
    int HpdHigh() override;
    int HpdLow() override;

protected:
    // dviConnector: the DVI connector, else the HDMI one.
    Connection_TRV04_KSTO_Video(CaptureDevice* device, int inputType, bool dviConnector);

    int InputInit() override;
    unsigned InputStatusBits() override;

private:
    // Null for a card without hardware behind it (nothing to drive).
    Hardware_TRV04_KSTO* InputHardware() const;
    void SetHotPlugLow(Hardware_TRV04_KSTO* hardware, bool low) const;

    const bool dviConnector_;
};

}  // namespace trv::dev
