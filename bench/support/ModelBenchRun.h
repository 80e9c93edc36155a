#pragma once
// One benchmark run's cards: a bench of the card model behind the bridge
// layer, with a state folder of its own that goes with the run (also when the
// run is skipped) and a namespace of named objects of its own, so that no
// earlier run's cards are found again.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "device/plx/PlxBackend.h"
#include "sim/core/Bench.h"

namespace benchsupport {

class ModelBenchRun {
public:
    // name tells the runs' folders and namespaces apart; the state folder is
    // made in the first of parents that takes it.
    ModelBenchRun(const std::string& json, const std::string& name,
                  std::initializer_list<std::filesystem::path> parents = {std::filesystem::temp_directory_path()})
        : folder_(MakeFolder(name, parents)), bench_(MakeBench(json, folder_.path)), backend_(bench_)
    {
        static int run = 0;
        const std::string ipc = "trvbench" + name + std::to_string(getpid()) + "_" + std::to_string(++run) + "_";
        setenv("TRV_IPC_NAMESPACE", ipc.c_str(), 1);
    }
    ModelBenchRun(const ModelBenchRun&) = delete;
    ModelBenchRun& operator=(const ModelBenchRun&) = delete;

    // False when no state folder could be made: the run is to be skipped.
    bool Ready() const { return !folder_.path.empty(); }
    const std::string& Folder() const { return folder_.path; }
    sim::Bench& Cards() { return *bench_; }

private:
    struct OwnFolder {
        std::string path;
        ~OwnFolder()
        {
            if (!path.empty())
                std::filesystem::remove_all(path);
        }
    };

    static std::string MakeFolder(const std::string& name, std::initializer_list<std::filesystem::path> parents)
    {
        for (const std::filesystem::path& parent : parents) {
            std::string pattern = (parent / ("trv-" + name + "-bench-XXXXXX")).string();
            if (mkdtemp(pattern.data()))
                return pattern;
        }
        return {};
    }

    // None without a folder: a bench without its own folder would keep its
    // state in the user's.
    static std::shared_ptr<sim::Bench> MakeBench(const std::string& json, const std::string& folder)
    {
        if (folder.empty())
            return nullptr;
        sim::BenchOptions options;
        options.stateDir = folder;
        return sim::Bench::fromJson(json, options);
    }

    OwnFolder folder_;
    std::shared_ptr<sim::Bench> bench_;
    ScopedPlxBackend backend_;
};

}  // namespace benchsupport
