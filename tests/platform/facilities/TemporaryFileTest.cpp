// Temporaries beside a file's final name: what they are called, that the
// rename replaces what stands under the name without following it, and that
// a later writer removes the ones a killed process left, and only those.
#include "platform/file/TemporaryFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

class TemporaryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/temporaryfileXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Put(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

// A process id that was in use and is gone now.
pid_t DeadProcess()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(TemporaryFileTest, TheRenameReplacesWhatStandsUnderTheNameWithoutFollowingIt)
{
    Put("target", "the link's target");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"a file", [&](const std::string& at) { Put(fs::path(at).filename(), "old"); }},
        {"a link", [&](const std::string& at) { fs::create_symlink(Path("target"), at); }},
        {"a named pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Path(std::string("take-") + c.what);
        c.make(name);
        std::string temporary;
        const int fd = trv::CreateTemporaryBeside(name, 0600, temporary);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fs::path(temporary).parent_path(), dir_);
        EXPECT_EQ(trv::TemporaryProcess(fs::path(temporary).filename()), getpid());
        ASSERT_EQ(write(fd, "new", 3), 3);
        close(fd);
        ASSERT_TRUE(trv::RenameTemporary(temporary, name));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ(Read(name), "new");
        EXPECT_FALSE(fs::exists(temporary));
    }
    EXPECT_EQ(Read(Path("target")), "the link's target");

    // A folder under the name stays; the temporary goes and errno says why.
    fs::create_directory(Path("folder"));
    std::string temporary;
    const int fd = trv::CreateTemporaryBeside(Path("folder"), 0600, temporary);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_FALSE(trv::RenameTemporary(temporary, Path("folder")));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(TemporaryFileTest, OnlyTemporariesNamedAsWritersNameThemCarryAProcess)
{
    const struct {
        const char* name;
        pid_t process;
    } cases[] = {
        {".Frame_137.png.11701-6087.part", 11701},
        {".Audio.wav.42-0.part", 42},
        {".a.b.c.7-1.part", 7},
        {"Frame_137.png.11701-6087.part", 0},  // not hidden
        {"..11701-6087.part", 0},              // no name
        {".Frame.png.11701-.part", 0},
        {".Frame.png.-6087.part", 0},
        {".Frame.png.1x701-6087.part", 0},
        {".Frame.png.11701-6087.tmp", 0},
        {".Frame.png.99999999999-1.part", 0},  // no process id has that many digits
        {".part", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trv::TemporaryProcess(c.name), c.process) << c.name;
}

TEST_F(TemporaryFileTest, StaleTemporariesOfThisUserGoAndEveryOtherFileStays)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the children run as two other users";
    constexpr uid_t kUser = 40001, kOther = 40002;
    // A shared sticky folder, as /tmp.
    ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
    const pid_t dead = DeadProcess();
    pid_t live = fork();
    if (live == 0) {
        pause();
        _exit(0);
    }
    const std::string stale = ".Frame_1.png." + std::to_string(dead) + "-0.part";
    const std::string running = ".Frame_2.png." + std::to_string(live) + "-0.part";
    const std::string othersStale = ".Frame_3.png." + std::to_string(dead) + "-1.part";
    const std::string notOurs = ".notes." + std::to_string(dead) + ".part";
    const std::string linkName = ".Frame_4.png." + std::to_string(dead) + "-2.part";
    for (const auto& [name, owner] : {std::pair{stale, kUser}, std::pair{running, kUser},
                                      std::pair{othersStale, kOther}, std::pair{notOurs, kUser}}) {
        Put(name, "x");
        ASSERT_EQ(chown(Path(name).c_str(), owner, owner), 0);
    }
    Put("target", "x");
    fs::create_symlink(Path("target"), Path(linkName));
    ASSERT_EQ(lchown(Path(linkName).c_str(), kUser, kUser), 0);

    const int status = testsupport::InChild([&] {
        if (setresgid(kUser, kUser, kUser) != 0 || setresuid(kUser, kUser, kUser) != 0)
            return 90;
        return static_cast<int>(trv::RemoveStaleTemporaries(dir_.string()));
    });
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    EXPECT_EQ(status, 1) << "only the one stale temporary of this user is removed";
    EXPECT_FALSE(fs::exists(Path(stale)));
    EXPECT_TRUE(fs::exists(Path(running))) << "its process still runs";
    EXPECT_TRUE(fs::exists(Path(othersStale))) << "another user's";
    EXPECT_TRUE(fs::exists(Path(notOurs))) << "not a writer's name";
    EXPECT_TRUE(fs::is_symlink(Path(linkName))) << "not a regular file";
    EXPECT_EQ(Read(Path("target")), "x");

    // A process of another user that runs keeps its temporary from this user
    // too. (The first one's process is gone now.)
    fs::remove(Path(running));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    live = fork();
    if (live == 0) {
        if (setresuid(kOther, kOther, kOther) == 0 && write(ready[1], "r", 1) == 1)
            pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's process did not start";
    close(ready[0]);
    const std::string othersRunning = ".Frame_5.png." + std::to_string(live) + "-0.part";
    Put(othersRunning, "x");
    ASSERT_EQ(chown(Path(othersRunning).c_str(), kUser, kUser), 0);
    const int second = testsupport::InChild([&] {
        if (setresgid(kUser, kUser, kUser) != 0 || setresuid(kUser, kUser, kUser) != 0)
            return 90;
        return static_cast<int>(trv::RemoveStaleTemporaries(dir_.string()));
    });
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(fs::exists(Path(othersRunning)));
}

}  // namespace
