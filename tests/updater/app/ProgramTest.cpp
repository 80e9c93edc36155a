#include "tests/updater/support/PackageBuilder.h"
#include "updater/app/CommandLine.h"
#include "updater/vxf/VXFReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace trv::upd::test;

extern char** environ;

namespace {

struct Result {
    int exitStatus = -1;
    std::string stderrText;
    std::vector<unsigned char> progress;
};

std::vector<unsigned char> DrainFd(int fd)
{
    std::vector<unsigned char> out;
    unsigned char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    return out;
}

// Runs the updater program with an inherited progress pipe (its number
// replaces "HB" in the arguments) and captures standard error.
Result RunProgram(std::vector<std::string> args)
{
    const char* exe = std::getenv("TRV_UPDATER_EXE");
    EXPECT_NE(exe, nullptr);
    int hb[2], err[2];
    EXPECT_EQ(pipe(hb), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    for (std::string& a : args)
        if (a == "HB")
            a = std::to_string(hb[1]);
    std::vector<char*> argv;
    std::string self = exe ? exe : "";
    argv.push_back(self.data());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, hb[0]);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(hb[1]);
    close(err[1]);
    Result r;
    r.progress = DrainFd(hb[0]);
    auto e = DrainFd(err[0]);
    r.stderrText.assign(e.begin(), e.end());
    close(hb[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        r.exitStatus = WEXITSTATUS(status);
    return r;
}

}  // namespace

TEST(UpdaterProgram, VersionOnlyReportsOnTheDescriptor)
{
    if (!std::getenv("TRV_UPDATER_EXE"))
        GTEST_SKIP() << "TRV_UPDATER_EXE names the program under test";
    std::string path = TestDir("program") + "/v.vxf";
    WriteFile(path, BuildPackage({PackageBlock{4, VXF_BLOCK_CDF, 0x0102, 3, 4, BytesOf("x")},
                                  PackageBlock{4, VXF_BLOCK_JAM, 0x0506, 7, 8, BytesOf("y")},
                                  PackageBlock{4, VXF_BLOCK_RBF, 0x090A, 11, 12, BytesOf("z")}}));
    Result r = RunProgram({"-V", "-f", path, "-dtid", "4", "-slot", "0", "-func", "0", "-hb", "HB"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.stderrText, "");
    ASSERT_EQ(r.progress.size(), 4u * 12u);
    const std::uint32_t codes[] = {4, 2, 3, 13};
    const std::uint32_t values[] = {0, 0x05060708, 0x01020304, 0x090A0B0C};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vxf::GetLe32(r.progress.data() + 12 * i), 0x44505546u);
        EXPECT_EQ(vxf::GetLe32(r.progress.data() + 12 * i + 4), codes[i]);
        EXPECT_EQ(vxf::GetLe32(r.progress.data() + 12 * i + 8), values[i]);
    }
}

TEST(UpdaterProgram, FailuresExitNonZeroWithTheirTexts)
{
    if (!std::getenv("TRV_UPDATER_EXE"))
        GTEST_SKIP() << "TRV_UPDATER_EXE names the program under test";
    std::string bad = TestDir("program") + "/bad.vxf";
    WriteFile(bad, std::vector<std::uint8_t>(95, 0));
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"-bus", "1"}, std::string("Missing arguments (30), ") + trv::upd::kUsageText + "\n"},
        {{"-bus", "one", "-slot", "0", "-func", "0", "-f", bad, "-dtid", "3"},
         std::string("Invalid -bus argument 'one', ") + trv::upd::kUsageText + "\n"},
        {{"-bus", "1", "-slot", "0", "-func", "0", "-f", bad, "-dtid", "3"},
         "Invalid firmware file:\r\n\r\nFailed to read '" + bad + "'.\n"},
    };
    for (const Case& c : cases) {
        Result r = RunProgram(c.args);
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_EQ(r.stderrText, c.text);
    }
}

TEST(UpdaterProgram, ConfiguresTheModelCardBeforeTheProgramPhase)
{
    if (!std::getenv("TRV_UPDATER_EXE"))
        GTEST_SKIP() << "TRV_UPDATER_EXE names the program under test";
    const std::string dir = TestDir("program");
    const std::string bench = dir + "/bench.json";
    const std::string json = R"({ "clock": "manual", "cards": [ { "model": "displayport", "serial": "D0000201",)"
                             R"( "jtag": { "devices": [ { "configBytes": 70000 } ] } } ] })";
    WriteFile(bench, BytesOf(json));
    std::vector<std::uint8_t> rbf(70000);
    for (std::size_t i = 0; i < rbf.size(); ++i)
        rbf[i] = static_cast<std::uint8_t>(i * 13);
    const std::string package = dir + "/fw.vxf";
    WriteFile(package,
              BuildPackage({PackageBlock{3, VXF_BLOCK_CDF, 1, 0, 1,
                                         BytesOf("P ActionCode(Cfg)\n PartName(EP3C25F324) File(\"f.rbf\");\n")},
                            PackageBlock{3, VXF_BLOCK_JAM, 1, 0, 1, BytesOf("NOTE \"x\";\n")},
                            PackageBlock{3, VXF_BLOCK_RBF, 1, 0, 1, rbf}}));
    setenv("TRV_SIM_CONFIG", bench.c_str(), 1);
    // The card's bridge sits at bus 1, slot 0, function 0 of the model.
    Result r = RunProgram({"-bus", "1", "-slot", "0", "-func", "0", "-f", package, "-dtid", "3", "-hb", "HB"});
    unsetenv("TRV_SIM_CONFIG");
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i + 12 <= r.progress.size(); i += 12)
        codes.push_back(vxf::GetLe32(r.progress.data() + i + 4));
    // Port check and configuration succeed (two heartbeats for 70000 bytes);
    // how the program phase ends depends on the player in the build.
    const std::vector<std::uint32_t> head = {4, 2, 3, 13, 14, 6, 7, 12, 12, 8};
    ASSERT_GE(codes.size(), head.size()) << r.stderrText;
    EXPECT_EQ(std::vector<std::uint32_t>(codes.begin(), codes.begin() + static_cast<long>(head.size())), head)
        << r.stderrText;
    EXPECT_EQ(r.exitStatus == 0, codes.back() == 11u);
}
