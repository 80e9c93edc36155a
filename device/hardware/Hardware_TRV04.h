#pragma once
#include <memory>

#include "device/hardware/Hardware_TRV.h"
#include "device/hwio/HWIO_LVDSMUX.h"
#include "device/hwio/Class_I2C_Device.h"

namespace trv::dev {

// DisplayPort card: its input block and the input's EDID EEPROM on bus 0.
class Hardware_TRV04_DP final : public Hardware_TRV {
public:
    explicit Hardware_TRV04_DP(SystemDevice* device);
    HWIO_VidIn* VideoInputBlock() override { return &vidIn; }
    // The link flags of the capture status (bits 0 and 1).
    int LinkFlags() { return vidIn.GetLinkFlags(); }

    HWIO_VidIn_DP vidIn;
    Class_I2C_Device_AT24C04 edidEeprom;
};

// HDMI/DVI card: its input block and the EDID EEPROMs of both inputs, found
// on first use.
class Hardware_TRV04_KSTO final : public Hardware_TRV {
public:
    explicit Hardware_TRV04_KSTO(SystemDevice* device);
    HWIO_VidIn* VideoInputBlock() override { return &vidIn; }
    int LinkFlags() { return vidIn.GetLinkFlags(); }
    // Which input the card processor measures the link of; 0 or its code.
    int SelectMeasuredInput(bool dvi) { return nios->WriteControl(dvi ? 1 : 0); }
    // Low pulls the input's hot-plug line down.
    void SetHotPlugLow(bool dvi, bool low) { dvi ? vidIn.SetDviHotPlug(low) : vidIn.SetHdmiHotPlug(low); }

    // Null when no EEPROM answers; the next call looks again.
    Class_I2C_Device_24C_Series* HdmiEdidEeprom();
    Class_I2C_Device_24C_Series* DviEdidEeprom();

    HWIO_VidIn_KSTO vidIn;

private:
    Class_I2C_Device_24C_Series* Detect(bool hdmi, std::unique_ptr<Class_I2C_Device_24C_Series>& slot);

    std::mutex eepromMutex_;
    std::unique_ptr<Class_I2C_Device_24C_Series> hdmiEeprom_;
    std::unique_ptr<Class_I2C_Device_24C_Series> dviEeprom_;
};

// The switches of the LVDS input block.
enum class LvdsControl { SyncSource, Bit5, Bit6 };

// LVDS card: its input block and the bit-mapping block.
class Hardware_TRV04_LVDS final : public Hardware_TRV {
public:
    explicit Hardware_TRV04_LVDS(SystemDevice* device);
    HWIO_VidIn* VideoInputBlock() override { return &vidIn; }

    void SetLinkMode(int mode) { vidIn.SetLinkMode(mode); }
    // Programs the lane-bit map and makes the sync block take it.
    void SetBitMapping(int colorDepth, const int32_t* cells);
    // SyncSource on: data-enable sync; off: H/V sync.
    void SetControl(LvdsControl control, bool on);

    HWIO_VidIn_LVDS vidIn;
    HWIO_LVDSMUX lvdsMux;
};

}  // namespace trv::dev
