#pragma once
// One way an API card receives a signal, with its fixed list of sources.
// The first open of any of its sources makes it the device's active input.
#include "device/core/Mutex.h"
#include "device/system/DeviceModel.h"

#include <memory>
#include <vector>

class Source_TRV;
class VirtualDevice_TRV;

class Input_TRV : public ApiInput {
public:
    Input_TRV(VirtualDevice_TRV* device, int inputType, int cardCount);
    ~Input_TRV() override;
    Input_TRV(const Input_TRV&) = delete;
    Input_TRV& operator=(const Input_TRV&) = delete;

    int InputType() const override { return inputType_; }
    int CardCount() const { return cardCount_; }
    VirtualDevice_TRV& Device() const { return *device_; }

    ApiSource* GetSource(int index) override;
    int GetSourceCount() const { return static_cast<int>(sources_.size()); }
    void AddSource(std::unique_ptr<Source_TRV> source);

    // The open count or -30 when another input of the device is active.
    int Open();
    int Close();
    int OpenCount();

private:
    int inputType_;
    int cardCount_;
    VirtualDevice_TRV* device_;
    std::vector<std::unique_ptr<Source_TRV>> sources_;
    int openCount_ = 0;
    Mutex mutex_;
};
