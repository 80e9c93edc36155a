#include "device/hardware/Hardware_TRV04.h"

#include "device/hwio/DetectEdidEeprom.h"

namespace trv::dev {

Hardware_TRV04_DP::Hardware_TRV04_DP(SystemDevice* device)
    : Hardware_TRV(device), vidIn(windowBase), edidEeprom(&i2c0, &irq)
{
}

Hardware_TRV04_KSTO::Hardware_TRV04_KSTO(SystemDevice* device) : Hardware_TRV(device), vidIn(windowBase) {}

Class_I2C_Device_24C_Series* Hardware_TRV04_KSTO::HdmiEdidEeprom()
{
    return Detect(true, hdmiEeprom_);
}
Class_I2C_Device_24C_Series* Hardware_TRV04_KSTO::DviEdidEeprom()
{
    return Detect(false, dviEeprom_);
}

Class_I2C_Device_24C_Series* Hardware_TRV04_KSTO::Detect(bool hdmi, std::unique_ptr<Class_I2C_Device_24C_Series>& slot)
{
    std::lock_guard<std::mutex> lock(eepromMutex_);
    if (slot)
        return slot.get();
    // Both inputs' EEPROMs sit behind bus 1; the input block switches which
    // one the bus reaches, with the card processor kept off the bus.
    irq.Request(static_cast<unsigned>(i2c1.busNumber));
    hdmi ? vidIn.SelectHdmiEdid(true) : vidIn.SelectDviEdid(true);
    DetectEdidEeprom(&i2c1, &irq, slot);
    hdmi ? vidIn.SelectHdmiEdid(false) : vidIn.SelectDviEdid(false);
    irq.Release(static_cast<unsigned>(i2c1.busNumber));
    return slot.get();
}

Hardware_TRV04_LVDS::Hardware_TRV04_LVDS(SystemDevice* device)
    : Hardware_TRV(device), vidIn(windowBase), lvdsMux(windowBase)
{
}

void Hardware_TRV04_LVDS::SetBitMapping(int colorDepth, const int32_t* cells)
{
    lvdsMux.SetMapping(colorDepth, cells);
    sync.ToggleRefresh();
}

void Hardware_TRV04_LVDS::SetControl(LvdsControl control, bool on)
{
    switch (control) {
        case LvdsControl::SyncSource:
            vidIn.SetSyncSource(on);
            break;
        case LvdsControl::Bit5:
            vidIn.SetControlBit5(on);
            break;
        case LvdsControl::Bit6:
            vidIn.SetControlBit6(on);
            break;
    }
}

}  // namespace trv::dev
