#pragma once
// Driving the stand-in analyser from a test: its folder and mode through the
// environment (the console passes its own on), its findings read back.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "console/export/ExportBlock.h"
#include "tests/support/SafetyNet.h"

namespace standin {

// The block's name is one for the whole machine (the outside analyser must
// find it), so the export tests of two builds running at once would take each
// other's block. Every test program that uses the name holds this lock from
// its start to its exit; the kernel drops it with the process.
inline const int kBlockNameLock = [] {
    const int fd = open("/tmp/trv-test-TRV_QRV_ShareBuffer.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    return fd;
}();

// Polls pred in real time (the stand-in is another process, nothing announces
// what it does); false only when the safety net runs out.
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = testsupport::kSafetyNet)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// True while the export block's name exists.
inline bool BlockNameExists()
{
    const int fd = shm_open(trv::console::kExportBlockName, O_RDONLY, 0);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// True when no process of that id is left, not even a zombie.
inline bool Gone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

class Run {
public:
    explicit Run(const std::string& name)
    {
        const char* base = std::getenv("XDG_RUNTIME_DIR");
        dir_ = std::filesystem::path(base ? base : "/tmp") / ("standin-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Env("QRV_STANDIN_DIR", dir_.string());
        Env("QRV_STANDIN_MODE", "exit");
        unsetenv("QRV_STANDIN_SOURCE");
        unsetenv("QRV_STANDIN_EXIT");
    }
    // Lets every stand-in still waiting go.
    ~Run() { Release(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Env(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
    std::string Args() const { return Read("args"); }
    std::string Report() const { return Read("report"); }
    bool Reported(const std::string& line) const { return Report().find(line + "\n") != std::string::npos; }
    void Release() const { std::ofstream(dir_ / "release") << "go\n"; }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::string Read(const char* file) const
    {
        std::ifstream in(dir_ / file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};

}  // namespace standin
