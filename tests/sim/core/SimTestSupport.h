#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/plx/PlxBackend.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/core/Bench.h"

namespace simtest {

// A fresh folder for state files under the test's TRV_SIM_STATE_DIR (or the
// system temporary folder), removed at the end of the test.
class TempStateDir {
public:
    TempStateDir()
    {
        const char* base = std::getenv("TRV_SIM_STATE_DIR");
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories(root);
        std::string templ = (root / "stateXXXXXX").string();
        char* made = mkdtemp(templ.data());
        EXPECT_NE(made, nullptr);
        path_ = templ;
    }
    ~TempStateDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempStateDir(const TempStateDir&) = delete;
    TempStateDir& operator=(const TempStateDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A bench described inline, installed as the PCI-bridge back end for the
// object's lifetime, with a manual clock that the library's sleeper drives:
// every hardware wait of the library advances model time at once. State files
// go to a private folder. Usage:
//   simtest::ModelBench model(R"({"cards": [{"model": "lvds", "serial": "L001F1"}]})");
//   ... library calls ...; model.card(0).signal().locked = false; ...
class ModelBench {
public:
    explicit ModelBench(const std::string& json = "")
    {
        sim::BenchOptions o;
        o.clock = sim::SimClock::manual(&time);
        o.stateDir = dir.path();
        bench = json.empty() ? sim::Bench::create(sim::DefaultBenchConfig(), o) : sim::Bench::fromJson(json, o);
        backend = std::make_unique<ScopedPlxBackend>(bench);
    }
    sim::SimCard& card(size_t index) { return bench->card(index); }
    int64_t elapsedMs() const { return time.elapsed().count(); }

    trv::ManualTime time;
    trv::ScopedTime scoped{&time, &time};
    TempStateDir dir;
    std::shared_ptr<sim::Bench> bench;
    std::unique_ptr<ScopedPlxBackend> backend;
};

}  // namespace simtest
