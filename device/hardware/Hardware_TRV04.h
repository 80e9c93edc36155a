#pragma once
#include <memory>

#include "device/hardware/Hardware_TRV.h"
#include "device/hwio/HWIO_LVDSMUX.h"
#include "device/hwio/Class_I2C_Device.h"

// DisplayPort card: its input block and the input's EDID EEPROM on bus 0.
class Hardware_TRV04_DP final : public Hardware_TRV {
public:
    explicit Hardware_TRV04_DP(SystemDevice* device);
    HWIO_VidIn* VideoInputBlock() override { return &vidIn; }

    HWIO_VidIn_DP vidIn;
    Class_I2C_Device_AT24C04 edidEeprom;
};

// HDMI/DVI card: its input block and the EDID EEPROMs of both inputs, found
// on first use.
class Hardware_TRV04_KSTO final : public Hardware_TRV {
public:
    explicit Hardware_TRV04_KSTO(SystemDevice* device);
    HWIO_VidIn* VideoInputBlock() override { return &vidIn; }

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

// LVDS card: its input block and the bit-mapping block.
class Hardware_TRV04_LVDS final : public Hardware_TRV {
public:
    explicit Hardware_TRV04_LVDS(SystemDevice* device);
    HWIO_VidIn* VideoInputBlock() override { return &vidIn; }

    HWIO_VidIn_LVDS vidIn;
    HWIO_LVDSMUX lvdsMux;
};
