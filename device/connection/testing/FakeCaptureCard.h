#pragma once
// A card that the connections and virtual devices can be driven against
// without registers: its video services answer from plain fields and record
// what was sent to them.
#include "device/connection/CaptureCard.h"
#include "device/connection/CaptureDevice.h"
#include "device/hardware/VideoCardPort.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace trv::dev {

namespace fakecard {

class Eeprom final : public EdidEepromPort {
public:
    explicit Eeprom(int blocks);
    void RequestBus() override { ++busHeld; }
    void ReleaseBus() override { --busHeld; }
    void SelectHostPath(bool host) override { hostPath = host; }
    int BlockCount() override { return static_cast<int>(blocks.size()); }
    int ReadBlock(int block, uint8_t* data) override;
    int WriteBlock(int block, const uint8_t* data) override;

    std::vector<std::array<uint8_t, 128>> blocks;
    int busHeld = 0;
    bool hostPath = false;
    // A transfer sees the bus held and the path selected.
    bool transferSawPath = false;
};

class FakeVideoPort final : public VideoCardPort {
public:
    int GetTiming(VideoTiming& t) override;
    int SetPixelFormat(const CaptureFormat& format) override;
    int SetCrop(const CaptureFormat& format, int cardCount) override;
    int GetFrameGeometry(FrameGeometry& geometry) override;
    bool VideoActive() override { return videoActive; }
    int GetMemorySize() override { return memorySize; }
    int GetLastSlot() override { return lastSlot; }
    int GetFillLevel() override { return fillLevel; }
    bool IsLocked() override { return locked; }
    bool SyncStatusBitClear(int bit) override { return (syncStatus >> bit & 1) == 0; }
    void CrcSetMasks(uint16_t r, uint16_t g, uint16_t b) override { crcMasks = {r, g, b}; }
    void CrcSetTargets(int32_t r, int32_t g, int32_t b) override { crcTargets = {r, g, b}; }
    void CrcArm() override { ++crcArms; }
    void CrcSetEnable(bool enable) override { crcEnabled = enable ? 1 : 0; }
    int CrcReadCounters(CrcCounters& counters) override;
    int CrcReadFrameCrc(int32_t& r, int32_t& g, int32_t& b) override;
    int ReadLinkStatus(LinkStatus& status) override;
    int ReadProcessorBlock(int selector, int length, uint8_t* data) override;
    EdidEepromPort* EdidEeprom(int inputType) override;
    void SetCropInvalidCallback(std::function<void()> callback) override;
    // What the card's timing poll does when the crop window stops fitting:
    // it takes the callback, then calls it outside its lock.
    void FireCropInvalid();
    std::function<void()> CropCallback();

    VideoTiming timing;
    int timingError = 0;
    FrameGeometry geometry;
    int setCropError = 0;
    std::vector<CaptureFormat> pixelFormats;
    std::vector<std::pair<CaptureFormat, int>> crops;
    bool videoActive = false;
    int memorySize = 4096;
    int lastSlot = 0;
    int fillLevel = 0;
    bool locked = true;
    unsigned syncStatus = 0;
    std::array<uint16_t, 3> crcMasks{};
    std::array<int32_t, 3> crcTargets{};
    int crcArms = 0;
    int crcEnabled = -1;
    CrcCounters counters{};
    int countersError = 0;
    std::array<int32_t, 3> frameCrc{};
    LinkStatus link{};
    int mailboxError = 0;
    std::map<int, std::unique_ptr<Eeprom>> eeproms;  // by input type; missing: detection failed

private:
    std::mutex callbackMutex_;
    std::function<void()> cropCallback_;
};

class Card final : public CaptureCard {
public:
    explicit Card(std::string serial, int deviceType = 3);
    int DeviceType() const override { return deviceType_; }
    std::string SerialNumber() const override { return serial_; }
    int GetInfo(int, int, void*) override { return 0; }
    bool CheckFpgaVersion() override { return true; }
    int Open() override;
    int Close() override;
    std::string ProductName() const override { return "Fake card"; }
    uint32_t ReadTimer() override { return timer; }
    void DumpRegisters(unsigned groupMask, char* text, int textSize) override;
    VideoCardPort* VideoPort() override;

    bool IsOpen() const { return open_; }
    int opens = 0;
    int openError = 0;
    // A card whose registers cannot be reached although it opened.
    bool portMissing = false;
    uint32_t timer = 0x12345678;
    FakeVideoPort port;

private:
    std::string serial_;
    int deviceType_;
    std::atomic<bool> open_{false};
};

// A virtual device of plain cards, for connection tests.
class Device final : public CaptureDevice {
public:
    explicit Device(int cardCount, int activeCards = -1);
    int ActiveCardCount() const override { return active_; }
    int GetCardCount() const override { return static_cast<int>(cards.size()); }
    CaptureCard* GetCaptureCard(int index) override;

    std::vector<std::unique_ptr<Card>> cards;

private:
    int active_;
};

}  // namespace fakecard

}  // namespace trv::dev
