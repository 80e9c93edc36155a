#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/plx/PlxApi.h"
#include "tests/sim/core/SimTestSupport.h"

namespace trv::dev {

// Card `cardIndex` of an inline bench opened and its BAR 2 mapped, with the
// model's clock driven by the library's sleeper.
class HwioFixture : public ::testing::Test {
protected:
    void open(const std::string& json, size_t cardIndex = 0)
    {
        model = std::make_unique<simtest::ModelBench>(json);
        bench = model->bench;
        card = &bench->card(cardIndex);
        PlxDeviceKey key = card->functionKey();
        ASSERT_EQ(PlxPci_DeviceOpen(&key, &device), ApiSuccess);
        ASSERT_EQ(PlxPci_PciBarMap(&device, 2, &bar2), ApiSuccess);
    }
    void TearDown() override
    {
        if (device.IsOpen())
            PlxPci_DeviceClose(&device);
    }
    int64_t elapsedMs() const { return model->elapsedMs(); }

    static constexpr const char* kKsto = R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F1"}]})";
    static constexpr const char* kDp = R"({"cards": [{"model": "displayport", "serial": "D001F1"}]})";
    static constexpr const char* kLvds = R"({"cards": [{"model": "lvds", "serial": "L001F1"}]})";

    std::unique_ptr<simtest::ModelBench> model;
    std::shared_ptr<sim::Bench> bench;
    sim::SimCard* card = nullptr;
    PlxDeviceObject device;
    std::shared_ptr<RegisterWindow> bar2;
};

}  // namespace trv::dev
