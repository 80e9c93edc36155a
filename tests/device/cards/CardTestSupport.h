#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/plx/PlxBackend.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/core/Bench.h"
#include "tests/sim/core/SimTestSupport.h"

namespace cardtest {

// A bench of model cards behind the bridge kit, with the library's waits on a
// manual clock so settle times and retries cost nothing.
class BenchFixture : public ::testing::Test {
protected:
    void UseBench(const std::string& json)
    {
        sim::BenchOptions options;
        options.stateDir = state_.path();
        bench_ =
            json.empty() ? sim::Bench::create(sim::DefaultBenchConfig(), options) : sim::Bench::fromJson(json, options);
        backend_ = std::make_unique<ScopedPlxBackend>(bench_);
    }
    void SetUp() override { time_ = std::make_unique<trv::ScopedTime>(&manual_, &manual_); }
    void TearDown() override
    {
        backend_.reset();
        time_.reset();
    }

    simtest::TempStateDir state_;
    trv::ManualTime manual_;
    std::unique_ptr<trv::ScopedTime> time_;
    std::shared_ptr<sim::Bench> bench_;
    std::unique_ptr<ScopedPlxBackend> backend_;
};

}  // namespace cardtest
