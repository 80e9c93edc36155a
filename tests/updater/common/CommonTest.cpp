#include "updater/common/LastErrorText.h"
#include "updater/common/PlayerInterface.h"
#include "updater/common/Progress.h"

#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace trv::upd;

TEST(LastErrorText, ReplacesAndKeepsAtMost1023Characters)
{
    SetLastErrorText("first %d", 1);
    SetLastErrorText("second %s", "x");
    EXPECT_EQ(LastErrorText(), "second x");
    std::string longText(3000, 'a');
    SetLastErrorText("%s", longText.c_str());
    EXPECT_EQ(LastErrorText().size(), 1023u);
    ClearLastErrorText();
    EXPECT_TRUE(LastErrorText().empty());
}

TEST(LastErrorText, FatalErrorCarriesPrefix)
{
    try {
        ThrowFatalError("I/O Error: bus %d\n", 7);
        FAIL();
    } catch (const UpdaterError& e) {
        EXPECT_STREQ(e.what(), "Fatal Error: I/O Error: bus 7\n");
    }
}

namespace {

struct Pipe {
    int fds[2];
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    std::vector<unsigned char> Drain()
    {
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::vector<unsigned char> out;
        unsigned char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out.insert(out.end(), buf, buf + n);
        return out;
    }
};

}  // namespace

TEST(Progress, WritesLittleEndianRecordsAndPausesEveryReport)
{
    trv::ManualTime time;
    trv::ScopedTime scope(&time, &time);
    Pipe p;
    SetProgressHandle(p.fds[1]);
    PostProgress(FUPD_JAM_VERSION, 0x00070102);
    PostHeartbeat();
    SetProgressHandle(-1);
    PostProgress(FUPD_DONE, 0);
    SetProgressHandle(0);
    PostProgress(FUPD_DONE, 0);
    EXPECT_EQ(time.elapsed().count(), 4 * kProgressPauseMs);
    const std::vector<unsigned char> expected = {'F', 'U', 'P', 'D', 2,  0, 0, 0, 0x02, 0x01, 0x07, 0x00,
                                                 'F', 'U', 'P', 'D', 12, 0, 0, 0, 1,    0,    0,    0};
    EXPECT_EQ(p.Drain(), expected);
}

TEST(Progress, FullPipeDropsRecordsWithoutBlocking)
{
    trv::ManualTime time;
    trv::ScopedTime scope(&time, &time);
    Pipe p;
    const int capacity = fcntl(p.fds[1], F_GETPIPE_SZ);
    SetProgressHandle(p.fds[1]);
    const int reports = capacity / kProgressRecordSize + 50;
    for (int i = 0; i < reports; ++i)
        PostProgress(FUPD_HEARTBEAT, 1);
    SetProgressHandle(0);
    const auto bytes = p.Drain();
    EXPECT_EQ(bytes.size() % kProgressRecordSize, 0u);
    EXPECT_LT(bytes.size(), static_cast<std::size_t>(reports) * kProgressRecordSize);
    // The caller's descriptor keeps its blocking mode.
    EXPECT_EQ(fcntl(p.fds[1], F_GETFL) & O_NONBLOCK, 0);
}

TEST(Progress, SocketReceiverAndVanishedReader)
{
    trv::ManualTime time;
    trv::ScopedTime scope(&time, &time);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    SetProgressHandle(sv[0]);
    PostProgress(FUPD_DONE, -7);
    unsigned char r[12] = {};
    EXPECT_EQ(read(sv[1], r, sizeof r), 12);
    EXPECT_EQ(r[4], FUPD_DONE);
    EXPECT_EQ(r[8], 0xF9);
    close(sv[0]);
    close(sv[1]);

    // The reader is gone: the report is lost, the run goes on.
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    SetProgressHandle(p[1]);
    close(p[0]);
    PostProgress(FUPD_DONE, 0);
    SetProgressHandle(0);
    close(p[1]);
    std::signal(SIGPIPE, previous);
}

namespace {

int FakePlayer(int argc, const char* const argv[], const std::uint8_t* program, std::size_t size)
{
    SetLastErrorText("%d %s %s %zu %c", argc, argv[0], argv[1], size, static_cast<char>(program[0]));
    return 0;
}

}  // namespace

TEST(PlayerInterface, DefaultFailsAndInstalledPlayerRuns)
{
    const char* const args[] = {"jamplay", "-aprogram", ".jam"};
    const std::uint8_t program[] = {'A', 'C'};
    ClearLastErrorText();
    EXPECT_EQ(RunPlayer(3, args, program, 2), 1);
    EXPECT_EQ(LastErrorText(), "Error: no STAPL player is installed\n");
    EXPECT_EQ(SetPlayerMain(&FakePlayer), nullptr);
    EXPECT_EQ(RunPlayer(3, args, program, 2), 0);
    EXPECT_EQ(LastErrorText(), "3 jamplay -aprogram 2 A");
    EXPECT_EQ(SetPlayerMain(nullptr), &FakePlayer);
    EXPECT_EQ(RunPlayer(3, args, program, 2), 1);
}
