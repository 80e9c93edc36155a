#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

struct CrcMasks {
    uint16_t r, g, b;
};

// Frame CRC unit, in the input-measurement page (block offset 0x02000).
class HWIO_CRC final : public HWIO {
public:
    static constexpr uint32_t IMF_CRC_DMASK_R = 0xD4;
    static constexpr uint32_t IMF_CRC_DMASK_G = 0xD8;
    static constexpr uint32_t IMF_CRC_DMASK_B = 0xDC;
    static constexpr uint32_t IMF_CRC_R = 0xE0;
    static constexpr uint32_t IMF_CRC_G = 0xE4;
    static constexpr uint32_t IMF_CRC_B = 0xE8;
    static constexpr uint32_t IMF_CRC_STATUS = 0xEC;
    static constexpr uint32_t IMF_CRC_TARGET_R = 0xF0;
    static constexpr uint32_t IMF_CRC_TARGET_G = 0xF4;
    static constexpr uint32_t IMF_CRC_TARGET_B = 0xF8;
    static constexpr uint32_t IMF_CRC_CNT_R = 0xFC;
    static constexpr uint32_t IMF_CRC_CNT_G = 0x100;
    static constexpr uint32_t IMF_CRC_CNT_B = 0x104;
    static constexpr uint32_t IMF_CRC_CNT_T = 0x108;
    static constexpr uint32_t IMF_CRC_FRAME_CNT = 0x10C;

    explicit HWIO_CRC(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x02000) {}

    void SetMasks(const CrcMasks& masks);
    void SetMaskLimit(int limit);
    // 0, or -22 when the unit never reports the CRC ready.
    int ReadFrameCrc(uint32_t& r, uint32_t& g, uint32_t& b);
    void SetTargets(uint32_t r, uint32_t g, uint32_t b);
    void SetEnable(uint32_t bits);
    void Arm();
    int ReadCounters(uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& t, uint32_t& frames);

    CrcMasks masks{0, 0, 0};
    int maskLimit = 0;

private:
    void WriteMasks();
    bool WaitStatusBit(uint32_t bit);
};
