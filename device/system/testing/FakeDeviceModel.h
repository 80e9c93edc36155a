#pragma once
// A small stand-in for the card classes: cards described in a few lines,
// grouped by the real system manager, with sources and connections that
// count what is done to them. For tests and fuzz targets only.
#include "device/core/DeviceModelFactory.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace trv::dev {

namespace fake {

struct CardInfo {
    int deviceType;      // 2 LVDS, 3 HDMI/DVI, 4 DisplayPort, others ignored
    std::string serial;  // fifth character: role letter
    bool fpgaOk = true;
    int openError = 0;  // a source of this card's API card fails to open with it
};

// Counts live connections and calls, so tests can see that no call ran on a
// connection that was already destroyed.
struct Counters {
    std::atomic<int> liveConnections{0};
    std::atomic<int> calls{0};
    std::atomic<int> callsOnDeadConnection{0};
};

class Connection final : public SourceConnection {
public:
    explicit Connection(Counters& counters);
    ~Connection() override;
    int UpdateGroup(int group) override;
    int CommitGroup(int group) override;
    int GetProperty(int id, int size, void* buffer) override;
    int SetProperty(int id, int size, const void* buffer) override;
    int StartCapture() override;
    int GetBlock(int size, void* buffer, int* status, int* frameInfo) override;
    int StopCapture() override;
    int HpdPulse(int milliseconds) override;
    int HpdHigh() override;
    int HpdLow() override;
    int CompareFrame(int width, int height, const void* frameA, const void* frameB, void* diff) override;

    // Property 1 holds one settable integer; group 1 is the only group.
    static constexpr int kProperty = 1;
    static constexpr int kGroup = 1;
    // The status and frame information every block reports.
    static constexpr int kBlockStatus = 0x5;
    static constexpr int kBlockFrameInfo = 0x1234;

private:
    int Touch();

    Counters& counters_;
    std::unique_ptr<int> alive_;  // freed with the connection: ASan sees late use
    std::mutex mutex_;
    bool started_ = false;
    int value_ = 0;
};

class Source final : public ApiSource {
public:
    Source(int type, int openError, Counters& counters) : type_(type), openError_(openError), counters_(counters) {}
    int SourceType() const override { return type_; }
    int Open() override;
    int Close() override;
    SourceConnection* Connection() override;
    int OpenCount();

private:
    int type_;
    int openError_;
    Counters& counters_;
    std::mutex mutex_;
    int openCount_ = 0;
    std::unique_ptr<fake::Connection> connection_;
};

class Input final : public ApiInput {
public:
    Input(int type, int openError, Counters& counters);
    int InputType() const override { return type_; }
    ApiSource* GetSource(int index) override;
    int SourceCount() const { return static_cast<int>(sources_.size()); }

private:
    int type_;
    std::vector<std::unique_ptr<Source>> sources_;
};

class Card final : public CardDevice {
public:
    explicit Card(const CardInfo& info) : info_(info), fpgaOk_(info.fpgaOk) {}
    int DeviceType() const override { return info_.deviceType; }
    std::string SerialNumber() const override { return info_.serial; }
    // Writes the serial number, zero-terminated; size 0 asks for the size.
    int GetInfo(int infoId, int size, void* buffer) override;
    bool CheckFpgaVersion() override { return fpgaOk_.load(); }
    void SetFpgaOk(bool ok) { fpgaOk_ = ok; }
    int OpenError() const { return info_.openError; }

private:
    CardInfo info_;
    std::atomic<bool> fpgaOk_;
};

class ApiDevice final : public ApiCard {
public:
    ApiDevice(int deviceType, Counters& counters) : type_(deviceType), counters_(counters) {}
    int Type() const override { return type_; }
    int GetCardCount() const override { return static_cast<int>(cards_.size()); }
    CardDevice* GetCard(int index) override;
    ApiInput* GetInput(int index) override;
    // The master stays first; the others follow by serial, without regard to case.
    void AddCard(CardDevice* card) override;
    // As the real classes: HDMI and DVI; DisplayPort; LVDS arrays of two or
    // four cards gain their wide inputs and their array type.
    void CreateInputs() override;
    int UpdateFirmware(const char*) override { return 0; }
    int InputCount() const { return static_cast<int>(inputs_.size()); }

private:
    int type_;
    Counters& counters_;
    std::vector<CardDevice*> cards_;
    std::vector<std::unique_ptr<Input>> inputs_;
};

// Builds a model of the given cards: enumerator 0 reports them in order,
// enumerator 1 reports nothing. failAt >= 0 makes the physical device of
// that card raise EException(failCode).
class Factory final : public DeviceModelFactory {
public:
    explicit Factory(std::vector<CardInfo> cards) : cards_(std::move(cards)) {}
    std::unique_ptr<DeviceEnumerator> CreateEnumerator(int index, const FoundCallback& onFound) override;
    std::unique_ptr<CardDevice> CreatePhysicalDevice(FoundDevice& device) override;
    std::unique_ptr<ApiCard> CreateVirtualDevice(int deviceType, CardRole role) override;

    Counters counters;
    int failAt = -1;
    int failCode = -1;

private:
    std::vector<CardInfo> cards_;
};

}  // namespace fake

}  // namespace trv::dev
