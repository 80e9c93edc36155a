#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/ipc/IpcName.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/SharedRegion.h"
#include "platform/process/Process.h"

using trv::ipc::NamedMutex;
using trv::ipc::PosixName;
using trv::ipc::SharedRegion;

namespace {

using testsupport::InChild;

std::string UniqueName(const char* what)
{
    return PosixName(std::string(what) + "." + std::to_string(getpid()));
}

}  // namespace

TEST(IpcName, SlashesBecomeDotsAndLibraryObjectsTakeTheNamespace)
{
    setenv("TRV_IPC_NAMESPACE", "ns_", 1);
    EXPECT_EQ(PosixName("PlxDevice0/SharedObject"), "/ns_PlxDevice0.SharedObject");
    EXPECT_EQ(PosixName("QTRC_DEBUG1", trv::ipc::Scope::Global), "/QTRC_DEBUG1");
    unsetenv("TRV_IPC_NAMESPACE");
    EXPECT_EQ(PosixName("a/b/c"), "/a.b.c");
}

TEST(SharedRegion, FirstOpenerCreatesLaterOnesShareAndLastOneOutRemovesIt)
{
    const std::string name = UniqueName("region");
    SharedRegion a;
    ASSERT_EQ(a.open(name, 64), SharedRegion::Result::Ok);
    EXPECT_TRUE(a.creator());
    a.data()[5] = 0x5A;
    a.finishInit();

    SharedRegion b;
    ASSERT_EQ(b.open(name, 64), SharedRegion::Result::Ok);
    EXPECT_FALSE(b.creator());
    EXPECT_EQ(b.data()[5], 0x5A);

    SharedRegion wrong;
    EXPECT_EQ(wrong.open(name, 65), SharedRegion::Result::SizeMismatch);

    a.close();
    b.close();
    SharedRegion c;
    ASSERT_EQ(c.open(name, 32), SharedRegion::Result::Ok);
    EXPECT_TRUE(c.creator());
    EXPECT_EQ(c.data()[5], 0);
}

TEST(SharedRegion, ContentsLeftByAKilledProcessAreStartedAfresh)
{
    const std::string name = UniqueName("stale");
    int rc = InChild([&] {
        SharedRegion r;
        if (r.open(name, 16) != SharedRegion::Result::Ok)
            return 1;
        std::memset(r.data(), 0xEE, 16);
        raise(SIGKILL);  // dies holding the object: no close, no unlink
        return 2;
    });
    EXPECT_EQ(rc, 128 + SIGKILL);
    SharedRegion r;
    ASSERT_EQ(r.open(name, 16), SharedRegion::Result::Ok);
    EXPECT_TRUE(r.creator());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.data()[i], 0) << i;
}

TEST(SharedRegion, OpenersWaitUntilTheCreatorHasFinished)
{
    const std::string name = UniqueName("init");
    SharedRegion creator;
    ASSERT_EQ(creator.open(name, 8), SharedRegion::Result::Ok);
    std::atomic<bool> opened{false};
    uint8_t seen = 0;
    std::thread later([&] {
        SharedRegion r;
        if (r.open(name, 8) == SharedRegion::Result::Ok) {
            seen = r.data()[0];
            opened = true;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened.load());
    creator.data()[0] = 42;
    creator.finishInit();
    later.join();
    EXPECT_TRUE(opened.load());
    EXPECT_EQ(seen, 42);
}

TEST(SharedRegion, AWaitForACreatorStoppedInItsSetUpEndsAtTheLimitAndNamesIt)
{
    const std::string name = UniqueName("stopped");
    pid_t creator = fork();
    if (creator == 0) {
        SharedRegion r;
        if (r.open(name, 8) != SharedRegion::Result::Ok || !r.creator())
            _exit(1);
        raise(SIGSTOP);  // inside its set-up
        r.data()[0] = 7;
        r.finishInit();
        _exit(0);  // the name stays until the waiter below lets it go
    }
    int status = 0;
    ASSERT_EQ(waitpid(creator, &status, WUNTRACED), creator);
    ASSERT_TRUE(WIFSTOPPED(status));

    SharedRegion r;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(r.open(name, 8, 200), SharedRegion::Result::Busy);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(r.busyHolder(), creator);
    EXPECT_FALSE(r.isOpen());

    // A wait without limit goes on once the creator does.
    std::thread resume([creator] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(creator, SIGCONT);
    });
    SharedRegion later;
    const SharedRegion::Result opened = later.open(name, 8);
    resume.join();
    ASSERT_EQ(waitpid(creator, &status, 0), creator);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(opened, SharedRegion::Result::Ok);
    // Whether it joined the creator's object or found it gone and made its
    // own, it is never handed one half set up.
    EXPECT_TRUE(later.creator() || later.data()[0] == 7);
    EXPECT_EQ(later.busyHolder(), 0);
}

TEST(NamedMutex, IsRecursiveAndSharedBetweenProcesses)
{
    const std::string name = UniqueName("mutex");
    NamedMutex m;
    ASSERT_TRUE(m.open(name));
    EXPECT_EQ(m.lock(), NamedMutex::LockResult::Acquired);
    EXPECT_EQ(m.lock(), NamedMutex::LockResult::Acquired);  // same thread again
    int rc = InChild([&] {
        NamedMutex other;
        if (!other.open(name))
            return 1;
        return other.lock(50) == NamedMutex::LockResult::TimedOut ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    m.unlock();
    m.unlock();
    rc = InChild([&] {
        NamedMutex other;
        if (!other.open(name))
            return 1;
        return other.lock(1000) == NamedMutex::LockResult::Acquired ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

TEST(NamedMutex, AHolderThatDiesLeavesItAbandonedToTheNextWaiter)
{
    const std::string name = UniqueName("abandoned");
    NamedMutex m;
    ASSERT_TRUE(m.open(name));
    int rc = InChild([&] {
        NamedMutex other;
        if (!other.open(name) || other.lock() != NamedMutex::LockResult::Acquired)
            return 1;
        raise(SIGKILL);
        return 2;
    });
    EXPECT_EQ(rc, 128 + SIGKILL);
    EXPECT_EQ(m.lock(1000), NamedMutex::LockResult::Abandoned);
    m.unlock();
    EXPECT_EQ(m.lock(1000), NamedMutex::LockResult::Acquired);
    m.unlock();
}

TEST(Process, RunsWithoutAShellAndReportsTheExitCode)
{
    struct Case {
        const char* script;
        bool exited;
        int code;
    } cases[] = {
        {"exit 0", true, 0},
        {"exit 3", true, 3},
        {"exit 255", true, 255},
        {"kill -9 $$", false, -1},
    };
    for (const Case& c : cases) {
        pid_t pid = 0;
        ASSERT_EQ(trv::SpawnProcess("/bin/sh", {"sh", "-c", c.script}, &pid), 0);
        trv::ProcessExit e = trv::WaitProcess(pid);
        EXPECT_EQ(e.exited, c.exited) << c.script;
        EXPECT_EQ(e.exitCode, c.code) << c.script;
        EXPECT_EQ(e.success(), c.exited && c.code == 0) << c.script;
    }
    pid_t pid = 0;
    EXPECT_NE(trv::SpawnProcess("sh", {"sh"}, &pid), 0);  // no PATH search
    EXPECT_NE(trv::SpawnProcess("/nonexistent/program", {"x"}, &pid), 0);
}

TEST(Process, ArgumentsReachTheChildUntouchedAndListedDescriptorsAreInherited)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    pid_t pid = 0;
    std::string fd = std::to_string(fds[1]);
    ASSERT_EQ(
        trv::SpawnProcess("/bin/sh", {"sh", "-c", "printf '%s|%s' \"$1\" \"$2\" >&" + fd, "sh", "a b;$(x)", "\"q\""},
                          &pid, {fds[1]}),
        0);
    close(fds[1]);
    char buf[64] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    EXPECT_TRUE(trv::WaitProcess(pid).success());
    ASSERT_GT(n, 0);
    EXPECT_STREQ(buf, "a b;$(x)|\"q\"");
}
