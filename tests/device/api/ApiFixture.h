#pragma once
#include "device/api/ScopedDeviceModelFactory.h"
#include "device/system/testing/FakeDeviceModel.h"
#include "trvapi32.h"

#include <gtest/gtest.h>

#include <memory>

namespace trv::dev {

// Initialises the API over a model of the given cards and takes it down
// again after the test.
class ApiOverFakeCards : public ::testing::Test {
protected:
    void Build(std::vector<fake::CardInfo> cards)
    {
        factory_ = std::make_unique<fake::Factory>(std::move(cards));
        scoped_ = std::make_unique<ScopedDeviceModelFactory>(factory_.get());
        ASSERT_EQ(TRVAPI_Initialize(), 0);
    }
    void TearDown() override
    {
        TRVAPI_Uninitialize();
        scoped_.reset();
        if (factory_) {
            EXPECT_EQ(factory_->counters.callsOnDeadConnection.load(), 0);
        }
    }
    fake::Counters& counters() { return factory_->counters; }

    std::unique_ptr<fake::Factory> factory_;
    std::unique_ptr<ScopedDeviceModelFactory> scoped_;
};

}  // namespace trv::dev
