#pragma once
#include "device/physical/PhysicalDevice_TRV.h"

// The three card models: their expected FPGA version, settle time after a
// reset and hardware object.

class PhysicalDevice_TRV04_DP final : public PhysicalDevice_TRV {
public:
    static constexpr int32_t kExpectedFpgaVersion = 0x000A0002;
    static constexpr int kSettleMs = 700;
    explicit PhysicalDevice_TRV04_DP(SystemDevice* device) : PhysicalDevice_TRV(device, kExpectedFpgaVersion) {}

protected:
    int CreateHardware(std::unique_ptr<Hardware_TRV>* out) override;
    void SettleAfterReset() override;
    int GetModelInfo(int id, int size, void* out) override;
};

class PhysicalDevice_TRV04_KSTO final : public PhysicalDevice_TRV {
public:
    static constexpr int32_t kExpectedFpgaVersion = 0x00150002;
    static constexpr int kSettleMs = 200;
    explicit PhysicalDevice_TRV04_KSTO(SystemDevice* device) : PhysicalDevice_TRV(device, kExpectedFpgaVersion) {}

protected:
    int CreateHardware(std::unique_ptr<Hardware_TRV>* out) override;
    void SettleAfterReset() override;
};

class PhysicalDevice_TRV04_LVDS final : public PhysicalDevice_TRV {
public:
    static constexpr int32_t kExpectedFpgaVersion = 0x000E0002;
    static constexpr int kSettleMs = 200;
    explicit PhysicalDevice_TRV04_LVDS(SystemDevice* device) : PhysicalDevice_TRV(device, kExpectedFpgaVersion) {}

protected:
    int CreateHardware(std::unique_ptr<Hardware_TRV>* out) override;
    void SettleAfterReset() override;
};
