// Temporaries beside a file's final name: what they are called, that the
// rename replaces what stands under the name without following it, and that
// a later writer removes the ones whose writer is gone, told by the writer's
// lock, and only those.
#include "platform/file/TemporaryFile.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUser.h"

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
        ASSERT_TRUE(trv::RenameTemporary(temporary, name));
        close(fd);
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
    EXPECT_FALSE(trv::RenameTemporary(temporary, Path("folder")));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(fs::exists(temporary));
    close(fd);
}

// The count in a temporary's name.
unsigned CountOf(const std::string& temporary)
{
    const std::size_t dash = temporary.rfind('-');
    return static_cast<unsigned>(std::stoul(temporary.substr(dash + 1)));
}

TEST_F(TemporaryFileTest, TakenNamesArePassedOverAndTheLastOneTriedIsTold)
{
    const std::string name = Path("Frame_20.jpg");
    auto nameWith = [&](unsigned count) {
        return Path(".Frame_20.jpg." + std::to_string(getpid()) + "-" + std::to_string(count) + ".part");
    };
    std::string temporary;
    int fd = trv::CreateTemporaryBeside(name, 0600, temporary);
    ASSERT_GE(fd, 0);
    close(fd);
    // The next names are taken, as by a writer with the same process id in
    // another pid namespace.
    const unsigned next = CountOf(temporary) + 1;
    for (unsigned count = next; count < next + 3; ++count)
        Put(fs::path(nameWith(count)).filename(), "taken");
    fd = trv::CreateTemporaryBeside(name, 0600, temporary);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(temporary, nameWith(next + 3));
    close(fd);

    // So many taken that it gives up: the name it could not make, and why.
    for (unsigned count = next + 4; count < next + 4 + 100; ++count)
        Put(fs::path(nameWith(count)).filename(), "taken");
    EXPECT_EQ(trv::CreateTemporaryBeside(name, 0600, temporary), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(temporary, nameWith(next + 4 + 99));
    EXPECT_EQ(Read(nameWith(next + 4)), "taken");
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

// A writer in a forked child: makes its temporary as the given user, tells
// its name, then holds it until told to end or stops itself.
class Writer {
public:
    enum How { Holds, Stops };
    Writer(const std::string& fileName, uid_t user, How how)
    {
        int named[2];
        int hold[2];
        if (pipe(named) != 0 || pipe(hold) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            testsupport::OwnProcessGroup();
            close(named[0]);
            close(hold[1]);
            std::string temporary;
            if ((user != geteuid() && !testsupport::BecomeUser(user)) ||
                trv::CreateTemporaryBeside(fileName, 0600, temporary) < 0)
                _exit(1);
            temporary += '\n';
            if (write(named[1], temporary.data(), temporary.size()) != static_cast<ssize_t>(temporary.size()))
                _exit(2);
            if (how == Stops)
                raise(SIGSTOP);
            char byte;
            while (read(hold[0], &byte, 1) > 0) {}
            _exit(0);  // the temporary stays, as a killed writer's does
        }
        close(named[1]);
        close(hold[0]);
        hold_ = hold[1];
        std::string line;
        char c = 0;
        while (read(named[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(named[0]);
        temporary_ = line;
        if (how == Stops) {
            int status = 0;
            waitpid(pid_, &status, WUNTRACED);
        }
    }
    ~Writer() { Kill(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Empty when the child could not make it.
    const std::string& Temporary() const { return temporary_; }
    // Ends the writer and waits for it; its temporary stays behind.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(hold_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    std::string temporary_;
};

TEST_F(TemporaryFileTest, ATemporaryGoesOnlyWhenNoWriterHoldsItsLock)
{
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    const uid_t user = testsupport::OtherUid(1);
    const uid_t other = testsupport::OtherUid(2);
    // A shared sticky folder, as /tmp.
    ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
    Writer running(Path("Frame_1.png"), user, Writer::Holds);
    Writer stopped(Path("Frame_2.png"), user, Writer::Stops);
    Writer killed(Path("Frame_3.png"), user, Writer::Holds);
    Writer othersRunning(Path("Frame_4.png"), other, Writer::Holds);
    Writer othersKilled(Path("Frame_5.png"), other, Writer::Holds);
    for (const Writer* w : {&running, &stopped, &killed, &othersRunning, &othersKilled})
        ASSERT_FALSE(w->Temporary().empty()) << "a writer could not start";
    killed.Kill();
    othersKilled.Kill();
    // A leftover whose name carries a process that runs (this one): the id
    // says nothing, the lock does.
    const std::string leftover = ".Frame_6.png." + std::to_string(getpid()) + "-0.part";
    const std::string notOurs = ".notes." + std::to_string(getpid()) + ".part";
    const std::string linkName = ".Frame_7.png.1-2.part";
    for (const std::string& name : {leftover, notOurs}) {
        Put(name, "x");
        ASSERT_EQ(chown(Path(name).c_str(), user, user), 0);
    }
    Put("target", "x");
    fs::create_symlink(Path("target"), Path(linkName));
    ASSERT_EQ(lchown(Path(linkName).c_str(), user, user), 0);

    const int removed =
        testsupport::AsUser(user, [&] { return static_cast<int>(trv::RemoveStaleTemporaries(dir_.string())); });
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(fs::exists(killed.Temporary())) << "its writer was killed";
    EXPECT_FALSE(fs::exists(Path(leftover))) << "nobody holds it";
    EXPECT_TRUE(fs::exists(running.Temporary())) << "its writer runs";
    EXPECT_TRUE(fs::exists(stopped.Temporary())) << "its writer is stopped, not gone";
    EXPECT_TRUE(fs::exists(othersRunning.Temporary())) << "another user's";
    EXPECT_TRUE(fs::exists(othersKilled.Temporary())) << "another user's";
    EXPECT_TRUE(fs::exists(Path(notOurs))) << "not a writer's name";
    EXPECT_TRUE(fs::is_symlink(Path(linkName))) << "not a regular file";
    EXPECT_EQ(Read(Path("target")), "x");

    // Once the writers are gone their user's cleaner takes the rest; no one
    // else's.
    running.Kill();
    stopped.Kill();
    othersRunning.Kill();
    EXPECT_EQ(testsupport::AsUser(user, [&] { return static_cast<int>(trv::RemoveStaleTemporaries(dir_.string())); }),
              2);
    EXPECT_EQ(testsupport::AsUser(other, [&] { return static_cast<int>(trv::RemoveStaleTemporaries(dir_.string())); }),
              2);
}

// Runs fn as the first process of a new pid namespace (pid 1 there), in a
// child of a child; fn's exit status, or kNoNamespace when the machine does
// not permit one.
constexpr int kNoNamespace = 77;
template <typename Fn>
int InNewPidNamespace(Fn fn)
{
    return testsupport::InChild([&] {
        if (unshare(CLONE_NEWPID) != 0)
            return kNoNamespace;
        return testsupport::InChild(fn);
    });
}

TEST_F(TemporaryFileTest, AWriterInAnotherPidNamespaceKeepsItsTemporaryAndSoDoesOneOutside)
{
    // A writer here, a cleaner in the namespace: this process's id means
    // nothing there.
    std::string outside;
    const int fd = trv::CreateTemporaryBeside(Path("Frame_1.png"), 0600, outside);
    ASSERT_GE(fd, 0);
    const int removedInside = InNewPidNamespace(
        [&] { return getpid() == 1 ? static_cast<int>(trv::RemoveStaleTemporaries(dir_.string())) : 90; });
    if (removedInside == kNoNamespace)
        GTEST_SKIP() << "this machine permits no new pid namespace (unshare(CLONE_NEWPID))";
    EXPECT_EQ(removedInside, 0);
    EXPECT_TRUE(fs::exists(outside));

    // A writer in the namespace (process 1 there), a cleaner here. The
    // writer tells its name and holds its temporary until the pipe closes.
    int named[2];
    int hold[2];
    ASSERT_EQ(pipe(named), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t helper = fork();
    if (helper == 0) {
        close(named[0]);
        close(hold[1]);
        _exit(InNewPidNamespace([&] {
            std::string temporary;
            if (trv::CreateTemporaryBeside(Path("Frame_2.png"), 0600, temporary) < 0)
                return 91;
            temporary += '\n';
            if (write(named[1], temporary.data(), temporary.size()) != static_cast<ssize_t>(temporary.size()))
                return 92;
            char byte;
            while (read(hold[0], &byte, 1) > 0) {}
            return 0;
        }));
    }
    close(named[1]);
    close(hold[0]);
    std::string inside;
    char c = 0;
    while (read(named[0], &c, 1) == 1 && c != '\n')
        inside += c;
    close(named[0]);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(trv::TemporaryProcess(fs::path(inside).filename()), 1);
    EXPECT_EQ(trv::RemoveStaleTemporaries(dir_.string()), 0u);
    EXPECT_TRUE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(outside));

    // Its writer ended: its temporary goes, ours stays.
    close(hold[1]);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(trv::RemoveStaleTemporaries(dir_.string()), 1u);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(outside));
    close(fd);
}

}  // namespace
