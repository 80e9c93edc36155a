// A recording whose process is killed (SIGKILL) while it writes a frame:
// every file under a frame's name is a whole image, and the WAV file plays up
// to its last block. Checked with outside readers (pngcheck, netpbm, sox).
// The temporary of the frame it was writing is left to the next recording.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioGrabThread.h"
#include "engine/records/RecordFormat.h"
#include "engine/trvcore/TRVCore.h"
#include "platform/file/TemporaryFile.h"
#include "platform/ipc/IpcName.h"
#include "tests/engine/imaging/ImagingTestSupport.h"
#include "tests/engine/support/EngineBench.h"

namespace {

using imgtest::RunTool;

bool Digits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Frame_<number>.png
bool IsFrameName(const std::string& name)
{
    return name.rfind("Frame_", 0) == 0 && EndsWith(name, ".png") && Digits(name.substr(6, name.size() - 10));
}

// .<frame name>.<process>-<count>.part
bool IsTemporaryName(const std::string& name)
{
    if (name.empty() || name[0] != '.' || !EndsWith(name, ".part"))
        return false;
    const std::string stem = name.substr(1, name.size() - 6);
    const std::size_t dot = stem.rfind('.');
    const std::size_t dash = stem.rfind('-');
    return dot != std::string::npos && dash != std::string::npos && dash > dot && IsFrameName(stem.substr(0, dot)) &&
           Digits(stem.substr(dot + 1, dash - dot - 1)) && Digits(stem.substr(dash + 1));
}

class KilledRecording : public enginetest::EngineBench {
protected:
    void SetUp() override
    {
        EngineBench::SetUp();
        for (const char* tool : {"pngcheck", "pngtopam", "soxi"})
            if (!imgtest::ToolInstalled(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    }

    // The child: records PNG frames and a WAV file into the folder, tells the
    // parent through `ready` once both are under way, and goes on until it
    // is killed. Its exit code says what went wrong before that.
    [[noreturn]] void RecordUntilKilled(int ready)
    {
        // Real time, as a user's recording runs: on the fixture's paced clock,
        // where every sleep moves time on, audio recorded beside video leaves
        // the video without frames.
        trv::ScopedTime realTime(nullptr, nullptr);
        UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
            "inputs": { "hdmi": { "mode": "640x480p60", "audioChannels": 8, "audioRate": 48000 } } } ] })");
        trv::TRVCore core;
        StartCapturing(core, INPUT_TYPE_HDMI);
        if (::testing::Test::HasFailure())
            _exit(2);
        const std::string folder = dir.Path().string() + "/";
        core.StartRecording(true, trv::RECORD_FORMAT_PNG24, 0, -1, folder + "Frame_", ".png", true,
                            folder + "take.wav");
        const auto underWay = [&] {
            int frames = 0;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                frames += IsFrameName(entry.path().filename().string()) ? 1 : 0;
            std::error_code missing;
            const auto wav = std::filesystem::file_size(folder + "take.wav", missing);
            return frames >= 2 && !missing && wav > 68 + 16 * 4096;
        };
        if (!ServeUntil(underWay))
            _exit(3);
        (void)!::write(ready, "r", 1);
        ServeUntil([] { return false; }, std::chrono::seconds(600));
        _exit(4);
    }

    imgtest::ScratchDir dir;
};

// A killed process leaves its named shared objects behind; those of this
// test's own namespace go with it.
void RemoveLeftIpcObjects()
{
    const char* ns = std::getenv("TRV_IPC_NAMESPACE");
    if (!ns || !*ns)
        return;
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(trv::ipc::ObjectPath("x")).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().filename().string().rfind(ns, 0) == 0)
            std::filesystem::remove(entry.path(), ignored);
}

uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at)
{
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST_F(KilledRecording, LeavesOnlyWholeFramesAndAWavFileThatPlays)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        RecordUntilKilled(ready[1]);
    }
    ::close(ready[1]);
    char c = 0;
    const bool underWay = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);

    // Killed just after it has begun the next frame's file, so the kill
    // lands inside a frame's write.
    bool begun = false;
    if (underWay) {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE), 0);
        pollfd p{watch, POLLIN, 0};
        begun = ::poll(&p, 1, 120000) == 1;  // a safety net: a frame comes every few milliseconds
        ::close(watch);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    RemoveLeftIpcObjects();
    ASSERT_TRUE(underWay) << "the child ended before recording: "
                          << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    ASSERT_TRUE(begun);

    int frames = 0;
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        if (IsFrameName(name)) {
            ++frames;
            EXPECT_EQ(RunTool("pngcheck -q '" + path + "'").status, 0) << name;
            const imgtest::Pnm pnm = imgtest::ParsePnm(RunTool("pngtopam '" + path + "'").out);
            EXPECT_EQ(pnm.width, 640) << name;
            EXPECT_EQ(pnm.height, 480) << name;
            EXPECT_EQ(pnm.channels, 3) << name;
        } else if (name == "take.wav") {
            const std::vector<uint8_t> bytes = imgtest::ReadBytes(path);
            ASSERT_GE(bytes.size(), 68u);
            // The header holds the blocks written before the kill; one more
            // may follow them when the kill came between block and header.
            const uint32_t data = Le32(bytes, 64);
            EXPECT_GT(data, 0u);
            EXPECT_LE(data, bytes.size() - 68);
            EXPECT_EQ(data % 16, 0u) << "whole frames of eight 16-bit channels";
            EXPECT_EQ(Le32(bytes, 4), data + 60);
            const imgtest::ToolResult soxi = RunTool("soxi '" + path + "'");
            EXPECT_EQ(soxi.status, 0) << soxi.out;
            EXPECT_EQ(RunTool("soxi -c '" + path + "'").out, "8\n");
            EXPECT_EQ(RunTool("soxi -r '" + path + "'").out, "48000\n");
            EXPECT_EQ(RunTool("soxi -s '" + path + "'").out, std::to_string(data / 16) + "\n");
        } else {
            leftovers.push_back(name);
        }
    }
    EXPECT_GE(frames, 2);
    // At most the temporary of the frame being written is left: hidden, and
    // named so that no one takes it for a frame.
    ASSERT_LE(leftovers.size(), 1u);
    for (const std::string& name : leftovers)
        EXPECT_TRUE(IsTemporaryName(name)) << name;
    // Its lock went with the process: the next recording's cleaner takes it.
    EXPECT_EQ(trv::RemoveStaleTemporaries(dir.Path().string()), leftovers.size());
    for (const std::string& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / name)) << name;
}

}  // namespace
