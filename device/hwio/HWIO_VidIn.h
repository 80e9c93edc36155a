#pragma once
#include "device/hwio/HWIO.h"

// Video input front end (block offset 0). The card models add their own
// operations in the subclasses below.
class HWIO_VidIn : public HWIO {
public:
    static constexpr uint32_t VIDIN_CNTR1 = 0x14;
    static constexpr uint32_t VIDIN_STAT1 = 0x18;
    static constexpr uint32_t VIDIN_CNTR2 = 0x1C;
    static constexpr uint32_t VIDIN_MBUS = 0x20;

    explicit HWIO_VidIn(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x00000) {}

    // 1 for pixel formats with 16-bit components.
    void SetMbus(bool wide);

protected:
    // VIDIN_STAT1 bit 31 as bit 0 and bit 30 as bit 1 (the link flags of the
    // capture status).
    int LinkFlags();
};

class HWIO_VidIn_DP final : public HWIO_VidIn {
public:
    using HWIO_VidIn::HWIO_VidIn;
    int GetLinkFlags() { return LinkFlags(); }
    // Set while the host reaches the DisplayPort EDID EEPROM.
    void SetControlBit8(bool on);
};

class HWIO_VidIn_KSTO final : public HWIO_VidIn {
public:
    using HWIO_VidIn::HWIO_VidIn;
    int GetLinkFlags() { return LinkFlags(); }
    void SelectHdmiEdid(bool on);
    void SelectDviEdid(bool on);
    // Set drives the input's hot-plug line low.
    void SetHdmiHotPlug(bool on);
    void SetDviHotPlug(bool on);
};

class HWIO_VidIn_LVDS final : public HWIO_VidIn {
public:
    explicit HWIO_VidIn_LVDS(std::shared_ptr<RegisterWindow> window);
    // true: data-enable sync; false: H/V sync.
    void SetSyncSource(bool dataEnable);
    void SetControlBit5(bool on);
    void SetControlBit6(bool on);
    // Link modes 1 to 6 of the input set-ups; any other clears bits 1 to 3.
    void SetLinkMode(int mode);
};
