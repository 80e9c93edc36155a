#pragma once
// An API card: one capture card, or a master card with the slave cards that
// carry the rest of a multi-link LVDS stream. It owns its inputs; opening a
// source opens, in turn, its input, this device (all of its cards) and the
// source's connection.
#include "device/connection/CaptureDevice.h"
#include "device/core/Mutex.h"
#include "device/system/DeviceModel.h"
#include "device/update/FirmwareUpdateFanOut.h"

#include <atomic>
#include <memory>
#include <vector>

class CaptureCard;
class Input_TRV;
class PhysicalCaptureCard;

class VirtualDevice_TRV : public ApiCard, public CaptureDevice {
public:
    explicit VirtualDevice_TRV(int type);
    ~VirtualDevice_TRV() override;
    VirtualDevice_TRV(const VirtualDevice_TRV&) = delete;
    VirtualDevice_TRV& operator=(const VirtualDevice_TRV&) = delete;

    int Type() const override { return type_; }
    void SetType(int type) { type_ = type; }

    // Cards: the first one added (the master) stays at 0, the others follow
    // by serial number without regard to case. Takes physical cards and other
    // capture cards; raises -2 for a card it cannot capture from.
    void AddCard(CardDevice* card) override;
    int FindInsertPosition(const CardDevice& card) const;
    int GetCardCount() const override { return static_cast<int>(cards_.size()); }
    CardDevice* GetCard(int index) override;
    CaptureCard* GetCaptureCard(int index) override;

    ApiInput* GetInput(int index) override;
    int GetInputCount() const { return static_cast<int>(inputs_.size()); }
    void AddInput(std::unique_ptr<Input_TRV> input);

    // The inputs of this device's kind, in API order.
    void CreateInputs() override = 0;
    // Runs the updater for every card at once and waits for all of them, at
    // most UpdateTimeLimitMs() in all; 0 or the first failing card's code.
    int UpdateFirmware(const char* packagePath) override;
    static constexpr int kUpdateTimeLimitMs = FirmwareUpdateFanOut::kDefaultLimitMs;
    void SetUpdateTimeLimitMs(int milliseconds) { fanOut_.SetLimitMs(milliseconds); }

    // -30 when another input is active; otherwise the input becomes the
    // active one and the cards it spans take part, 0. Test and set are one step.
    int AcquireInput(Input_TRV* input, int cardCount);
    // -30 when the input is not the active one; otherwise clears it, 0.
    int ReleaseInput(Input_TRV* input);
    Input_TRV* ActiveInput();
    int ActiveCardCount() const override { return activeCardCount_; }

    // Reference-counted: the first open opens every card, the last close
    // closes them. The open count or an ERR_* code.
    int Open();
    int Close();
    int OpenCount();

private:
    int type_;
    std::vector<std::unique_ptr<Input_TRV>> inputs_;
    std::vector<CaptureCard*> cards_;
    // Wrappers of the physical cards added; the cards themselves belong to the system manager.
    std::vector<std::unique_ptr<PhysicalCaptureCard>> ownedCards_;
    Input_TRV* activeInput_ = nullptr;
    Mutex mutex_;
    std::atomic<int> activeCardCount_{0};
    int openCount_ = 0;
    // Keeps a timed-out update pending until its updaters have ended.
    FirmwareUpdateFanOut fanOut_;
};
