// The live preview's cost as the user meets it. The console program itself
// (TRV_Console on the default bench, the HDMI input of the HDMI/DVI card open:
// 1080p60, shown at the live rate of 15 frames/s in the 780 x 500 preview
// window with fit to window) runs beside GStreamer's own path doing the same
// work: "videotestsrc pattern=smpte ! video/x-raw,width=1920,height=1080,
// framerate=15/1 ! videoconvert ! videoscale method=bilinear ! video/x-raw,
// width=780,height=440 ! ximagesink" (videoscale's default method, named so
// the baseline filters the picture, as the console's preview does, whatever
// a GStreamer release takes as its default). Each runs on an X server of its
// own (Xvfb), both at once, so both see the same load.
//
// A round samples, for both processes, the processor time of all their
// threads and the frames they put on screen: updates of at least 400 x 300
// pixels that the X server reports (DAMAGE extension). The figure
// ("ratio") is the console's processor time per shown frame over
// GStreamer's, the median over the rounds (goal: at most 1.5); "rss_mb" is
// the console's resident memory with the preview running, the median of one
// reading per round (goal: at most 100 MB). The counters "console_fps" and
// "gst_fps" show that both kept their 15 frames/s.
//
// The console's device is opened by a Qt plugin that clicks what the operator
// clicks (OpenDevicePlugin.cpp); the program and its settings are otherwise
// a fresh user's. TRV_BENCH_SMOKE makes the rounds short.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Ratio.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kGstPath =
    "videotestsrc pattern=smpte ! video/x-raw,width=1920,height=1080,framerate=15/1 ! videoconvert ! "
    "videoscale method=bilinear ! video/x-raw,width=780,height=440 ! ximagesink";
// A picture update: smaller ones are status texts and the like.
constexpr int kMinShownWidth = 400, kMinShownHeight = 300;
constexpr double kCostGoal = 1.5;
constexpr double kMemoryGoalMb = 100;

bool Smoke()
{
    const char* s = std::getenv("TRV_BENCH_SMOKE");
    return s && *s && std::strcmp(s, "0") != 0;
}

// A child process, ended (TERM, then KILL) with its owner.
class Child {
public:
    // The child inherits every descriptor without close-on-exec.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) {
                return x.compare(0, name.size() + 1, name + "=") == 0;
            });
            // The console runs on the default bench, whatever this shell says.
            if (!replaced && name != "TRV_SIM_CONFIG")
                env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Quiet children: their chatter is not the benchmark's output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    bool Alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// An X server of its own; its display name once it is ready.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        server_ =
            std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                             "0", "1600x1024x24", "-nolisten", "tcp", "-noreset"},
                                    std::vector<std::string>{});
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    const std::string& Display() const { return display_; }

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

// Counts the picture updates an X server reports for its whole screen. With
// `changesOnly` an update counts only when the picture changed: a row across
// its middle differs from the one the last counted update showed. The
// card model's pattern moves 8 pixels a frame, so every frame the console
// captures differs from the last, and a repaint of the same frame is no new
// frame shown. GStreamer's pattern stands still, so there every update
// counts: each is a frame the test source made for it.
class ShownFrames {
public:
    ShownFrames(const std::string& display, bool changesOnly) : changesOnly_(changesOnly)
    {
        dpy_ = XOpenDisplay(display.c_str());
        int error = 0;
        if (!dpy_ || !XDamageQueryExtension(dpy_, &event_, &error))
            return;
        damage_ = XDamageCreate(dpy_, DefaultRootWindow(dpy_), XDamageReportRawRectangles);
        XFlush(dpy_);
    }
    ~ShownFrames()
    {
        if (dpy_) {
            if (damage_)
                XDamageDestroy(dpy_, damage_);
            XCloseDisplay(dpy_);
        }
    }
    ShownFrames(const ShownFrames&) = delete;
    ShownFrames& operator=(const ShownFrames&) = delete;

    bool Ok() const { return damage_ != 0; }
    // Reads what the server reported so far; the count of picture updates.
    long Poll()
    {
        while (dpy_ && XPending(dpy_) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type != event_ + XDamageNotify)
                continue;
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
            if (d->area.width >= kMinShownWidth && d->area.height >= kMinShownHeight && Changed(d->area))
                ++count_;
        }
        return count_;
    }

private:
    bool Changed(const XRectangle& area)
    {
        if (!changesOnly_)
            return true;
        XImage* row = XGetImage(dpy_, DefaultRootWindow(dpy_), area.x, area.y + area.height / 2, area.width, 1,
                                AllPlanes, ZPixmap);
        if (!row)
            return false;
        uint64_t hash = 1469598103934665603ull;  // FNV-1a
        for (int x = 0; x < row->width; ++x) {
            hash ^= XGetPixel(row, x, 0);
            hash *= 1099511628211ull;
        }
        XDestroyImage(row);
        const bool changed = hash != lastRow_;
        lastRow_ = hash;
        return changed;
    }

    Display* dpy_ = nullptr;
    int event_ = 0;
    Damage damage_ = 0;
    long count_ = 0;
    bool changesOnly_;
    uint64_t lastRow_ = 0;
};

// Processor time of all threads of a process, in seconds.
double CpuSeconds(pid_t pid)
{
    double total = 0;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns)
            total += static_cast<double>(ns) * 1e-9;
    }
    return total;
}

double ResidentMb(pid_t pid)
{
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

struct Reading {
    double cpu;
    long frames;
};

class Side {
public:
    Side(std::unique_ptr<XServer> x, std::unique_ptr<Child> p, std::unique_ptr<ShownFrames> f)
        : x_(std::move(x)), process(std::move(p)), frames(std::move(f))
    {
    }
    Reading Read() { return {CpuSeconds(process->Pid()), frames->Poll()}; }

private:
    std::unique_ptr<XServer> x_;  // outlives its client and counter

public:
    std::unique_ptr<Child> process;
    std::unique_ptr<ShownFrames> frames;
};

// A fresh user's settings, except where the windows stand: side by side, so
// neither hides part of the other's picture updates.
fs::path MakeHome()
{
    char pattern[] = "/tmp/trv-preview-cost-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        return {};
    const fs::path home = made;
    fs::create_directories(home / "config/Marovek");
    fs::create_directories(home / "run");
    fs::create_directories(home / "state");
    // The library and the card model take only folders private to the user.
    for (const char* own : {"run", "state"})
        fs::permissions(home / own, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream ini(home / "config/Marovek/TRV_Console.ini");
    ini << "[Video]\nVideo_Left=0\nVideo_Top=0\nVideo_Width=780\nVideo_Height=500\nVideo_Maximize=0\n"
        << "[ConsoleMainForm]\nConsoleMainForm_Left=800\nConsoleMainForm_Top=0\n";
    return home;
}

std::unique_ptr<Side> StartConsole(const fs::path& home)
{
    auto x = std::make_unique<XServer>();
    if (x->Display().empty())
        return nullptr;
    const std::string display = x->Display();
    auto p = std::make_unique<Child>(
        std::vector<std::string>{TRV_CONSOLE_EXE},
        std::vector<std::string>{
            "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_RUNTIME_DIR=" + (home / "run").string(), "TRV_SIM_STATE_DIR=" + (home / "state").string(),
            "TRV_IPC_NAMESPACE=trvbench_" + std::to_string(getpid()) + "_",
            "GST_REGISTRY=" + (home / "gst-registry.bin").string(), "QT_PLUGIN_PATH=" OPEN_DEVICE_PLUGIN_DIR,
            "QT_QPA_GENERIC_PLUGINS=trvopendevice:K001F0101/HDMI"});
    auto f = std::make_unique<ShownFrames>(display, true);
    return std::make_unique<Side>(std::move(x), std::move(p), std::move(f));
}

std::unique_ptr<Side> StartGstreamer()
{
    auto x = std::make_unique<XServer>();
    if (x->Display().empty())
        return nullptr;
    const std::string display = x->Display();
    std::vector<std::string> argv{"gst-launch-1.0", "-q"};
    std::istringstream words(kGstPath);
    for (std::string w; words >> w;)
        argv.push_back(w);
    auto p = std::make_unique<Child>(argv, std::vector<std::string>{"DISPLAY=" + display});
    auto f = std::make_unique<ShownFrames>(display, false);
    return std::make_unique<Side>(std::move(x), std::move(p), std::move(f));
}

// Serves both counters until each side has shown `frames` frames; false
// when a side died or a minute passed.
bool WaitForPictures(Side& a, Side& b, long frames)
{
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < limit) {
        if (!a.process->Alive() || !b.process->Alive())
            return false;
        if (a.frames->Poll() >= frames && b.frames->Poll() >= frames)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Keeps both counters read (the X servers queue events until then) for a span.
void ServeFor(Side& a, Side& b, std::chrono::duration<double> span)
{
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(span);
    while (Clock::now() < end) {
        a.frames->Poll();
        b.frames->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void BM_ConsolePreviewCost(benchmark::State& state)
{
    const fs::path home = MakeHome();
    if (home.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        auto console = StartConsole(home);
        auto gst = StartGstreamer();
        if (!console || !gst || !console->frames->Ok() || !gst->frames->Ok()) {
            state.SkipWithError("Xvfb with the DAMAGE extension, TRV_Console or gst-launch-1.0 did not start");
        } else if (!WaitForPictures(*console, *gst, 30)) {
            state.SkipWithError("the console or GStreamer showed no pictures within a minute");
        } else {
            const bool smoke = Smoke();
            const std::chrono::duration<double> round(smoke ? 1.0 : 6.0);
            // Start-up is over once pictures flow; let the first seconds pass.
            ServeFor(*console, *gst, std::chrono::duration<double>(smoke ? 0.5 : 3.0));
            benchsupport::RoundFigures cost;
            benchsupport::RoundFigures memory;
            double consoleFps = 0, gstFps = 0, consoleCore = 0, gstCore = 0, gstMb = 0;
            const auto measure = [&] {
                const Reading c0 = console->Read(), g0 = gst->Read();
                const Clock::time_point t0 = Clock::now();
                ServeFor(*console, *gst, round);
                const Reading c1 = console->Read(), g1 = gst->Read();
                const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
                const double cFrames = static_cast<double>(c1.frames - c0.frames);
                const double gFrames = static_cast<double>(g1.frames - g0.frames);
                if (cFrames > 0 && gFrames > 0 && g1.cpu > g0.cpu)
                    cost.Add(((c1.cpu - c0.cpu) / cFrames) / ((g1.cpu - g0.cpu) / gFrames));
                memory.Add(ResidentMb(console->process->Pid()));
                consoleFps = cFrames / seconds;
                gstFps = gFrames / seconds;
                consoleCore = (c1.cpu - c0.cpu) / seconds;
                gstCore = (g1.cpu - g0.cpu) / seconds;
                gstMb = ResidentMb(gst->process->Pid());
                return seconds;
            };
            // Rounds whose counts came out empty do not count; a side that
            // keeps giving them ends the run.
            const size_t rounds = smoke ? benchsupport::kMinRounds : 7;
            for (auto _ : state)
                state.SetIterationTime(measure());
            while (cost.Count() < rounds && memory.Count() < 2 * rounds)
                measure();
            if (!console->process->Alive() || !gst->process->Alive() || cost.Count() == 0) {
                state.SkipWithError("a side stopped showing frames");
            } else {
                cost.Report(state, 0, kCostGoal);
                state.counters["rss_mb"] = memory.Median();
                state.counters["rss_mb_goal_max"] = kMemoryGoalMb;
                state.counters["console_fps"] = consoleFps;
                state.counters["gst_fps"] = gstFps;
                state.counters["console_core"] = consoleCore;
                state.counters["gst_core"] = gstCore;
                state.counters["gst_rss_mb"] = gstMb;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

BENCHMARK(BM_ConsolePreviewCost)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
