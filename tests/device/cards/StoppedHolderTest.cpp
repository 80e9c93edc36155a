// A process stopped (SIGSTOP, a debugger) while it holds a card's shared
// lock, or while it sets up a card's shared object: every other process's
// waits end after the configured limit and an open of the card gives -25.
// A held lock leaves the card listed under its number; a shared object that
// was never set up cannot be read, so discovery leaves that card out.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "device/core/EException.h"
#include "device/pci/SharedObject.h"
#include "device/pci/SystemDeviceEnumerator.h"
#include "device/pci/SystemDevice_PlxSeries.h"
#include "platform/ipc/IpcName.h"
#include "platform/ipc/SharedRegion.h"
#include "platform/settings/DebugSettings.h"
#include "tests/device/cards/CardTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace trv::dev {
namespace {

using testsupport::InChild;

constexpr int kWaitLimitMs = 300;

bool IsCard(SystemDevice* d)
{
    return d->record.deviceType >= 2 && d->record.deviceType <= 4;
}

char ReadByte(int fd)
{
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : '\0';
}

void WriteByte(int fd, char c)
{
    ASSERT_EQ(write(fd, &c, 1), 1);
}

// Card types the API lists, in order.
std::vector<int> ListedTypes()
{
    std::vector<int> types;
    int type = 0;
    for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
        types.push_back(type);
    return types;
}

class StoppedHolder : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        BenchFixture::SetUp();
        const std::filesystem::path ini = DeviceSettingsPath();
        std::filesystem::create_directories(ini.parent_path());
        std::ofstream(ini) << "[Debug]\nSharedLockTimeoutMs=" << kWaitLimitMs << "\n";
    }
    void TearDown() override
    {
        std::filesystem::remove(DeviceSettingsPath());
        BenchFixture::TearDown();
    }
};

// The numbers of the API cards, as every test process lists them: the LVDS
// array (its master holds the lock below), the HDMI/DVI card, the
// DisplayPort card.
const std::vector<int> kAllCards{5, 3, 4};
constexpr int kArray = 0;
constexpr int kDisplayPort = 2;

TEST_F(StoppedHolder, ACardWhoseLockIsHeldStaysListedAndOpensBusy)
{
    UseBench("");
    // This process created the device table, so it outlives every child.
    SystemDeviceEnumerator_Plx table(IsCard);
    std::string heldName;
    for (auto& d : table.Devices())
        if (std::string(d->record.serial.data()) == "L001M0301")
            heldName = d->name;
    ASSERT_FALSE(heldName.empty());

    int toUser[2], fromUser[2];
    ASSERT_EQ(pipe(toUser), 0);
    ASSERT_EQ(pipe(fromUser), 0);
    // A library user that discovered every card before the lock was taken.
    pid_t user = fork();
    if (user == 0) {
        int rc = 0;
        if (TRVAPI_Initialize() != 0 || ListedTypes() != kAllCards)
            rc = 1;
        char ready = 'r';
        (void)!write(fromUser[1], &ready, 1);
        void* handle = nullptr;
        ReadByte(toUser[0]);  // the card's lock is held now
        const auto start = std::chrono::steady_clock::now();
        int busy = TRVAPI_Device_GetSourceHandle(kArray, 0, 0, &handle);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (busy != ERR_HW_BUSY || waited > std::chrono::seconds(5))
            rc |= 2;
        (void)!write(fromUser[1], &ready, 1);
        ReadByte(toUser[0]);  // the holder went on and let go
        if (TRVAPI_Device_GetSourceHandle(kArray, 0, 0, &handle) < 0 || TRVAPI_Device_ReleaseSourceHandle(&handle) < 0)
            rc |= 4;
        TRVAPI_Uninitialize();
        _exit(rc);
    }
    ASSERT_EQ(ReadByte(fromUser[0]), 'r');

    // The holder takes the master card's lock and stops inside it.
    pid_t holder = fork();
    if (holder == 0) {
        testsupport::OwnProcessGroup();
        SharedObject shared(heldName, SystemDevice_PlxSeries::kRecordSize);
        uint8_t* record = nullptr;
        shared.LockRecord(&record);
        raise(SIGSTOP);
        shared.UnlockRecord(&record);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));

    // A process that starts now lists the same cards under the same numbers:
    // the array is busy, not gone.
    testing::internal::CaptureStderr();
    const int started = InChild([] {
        const auto start = std::chrono::steady_clock::now();
        if (TRVAPI_Initialize() != 0)
            return 1;
        int rc = std::chrono::steady_clock::now() - start < std::chrono::seconds(5) ? 0 : 2;
        if (ListedTypes() != kAllCards)
            rc |= 4;
        void* handle = nullptr;
        if (TRVAPI_Device_GetSourceHandle(kArray, 0, 0, &handle) != ERR_HW_BUSY)
            rc |= 8;
        if (TRVAPI_Device_GetSourceHandle(kDisplayPort, 0, 0, &handle) < 0 ||
            TRVAPI_Device_ReleaseSourceHandle(&handle) < 0)
            rc |= 16;
        TRVAPI_Uninitialize();
        return rc;
    });
    EXPECT_EQ(started, 0) << "2: slow start, 4: cards missing, 8: the array's open not -25, 16: other card not opened";
    WriteByte(toUser[1], 'g');
    EXPECT_EQ(ReadByte(fromUser[0]), 'r');
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(heldName + "/SharedObject.Mutex is held by process " + std::to_string(holder) +
                       "; its published record is read without it"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("left out of discovery"), std::string::npos) << log;

    kill(holder, SIGCONT);
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "holder status " << status;
    WriteByte(toUser[1], 'g');
    ASSERT_EQ(waitpid(user, &status, 0), user);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: discovery, 2: busy open, 4: open after the holder let go";
    for (int fd : {toUser[0], toUser[1], fromUser[0], fromUser[1]})
        close(fd);
}

TEST_F(StoppedHolder, AProberStoppedInsideTheSetUpOfACardsObjectMakesAStartFailNamingIt)
{
    UseBench("");
    std::string heldName;
    {
        SystemDeviceEnumerator_Plx table(IsCard);
        for (auto& d : table.Devices())
            if (std::string(d->record.serial.data()) == "D001F0201")
                heldName = d->name;
    }  // the last user: every shared object goes with it
    ASSERT_FALSE(heldName.empty());

    // The prober creates the card's shared object and stops before it has
    // set it up.
    pid_t prober = fork();
    if (prober == 0) {
        testsupport::OwnProcessGroup();
        trv::ipc::SharedRegion object;
        const size_t size = 4 + SharedObject::kHeaderSize + SystemDevice_PlxSeries::kRecordSize;
        if (object.open(trv::ipc::ObjectPath(heldName + "/SharedObject"), size) != trv::ipc::SharedRegion::Result::Ok ||
            !object.creator())
            _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(prober, &status, WUNTRACED), prober);
    ASSERT_TRUE(WIFSTOPPED(status));

    // A start cannot have that card: it fails, within the bound, and says
    // why; it never lists the other cards as if they were all.
    testing::internal::CaptureStderr();
    const int started = InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        const int rc = TRVAPI_Initialize();
        TRVAPI_Uninitialize();
        const bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(5);
        return (rc == ERR_HW_BUSY ? 0 : 2) | (quick ? 0 : 8);
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, 0) << "2: not -25, 8: not within the bound";
    EXPECT_NE(log.find(heldName + "/SharedObject is being set up by process " + std::to_string(prober)),
              std::string::npos)
        << log;

    kill(prober, SIGCONT);
    ASSERT_EQ(waitpid(prober, &status, 0), prober);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(InChild([] {
                  bool all = TRVAPI_Initialize() == 0 && ListedTypes() == kAllCards;
                  void* handle = nullptr;
                  all = all && TRVAPI_Device_GetSourceHandle(2, 0, 0, &handle) >= 0 &&
                        TRVAPI_Device_ReleaseSourceHandle(&handle) >= 0;
                  TRVAPI_Uninitialize();
                  return all ? 0 : 1;
              }),
              0);
}

// The last process out of the library, stopped at each step of its teardown
// in turn: another process's start then lists every card, or gives -25 after
// its wait, and never reports success with cards missing.
int gStopAt = 0;
int gSteps = 0;
int gTellFd = -1;

void StopAtStep(const std::string& path, trv::ipc::SharedRegion::Step step)
{
    if (++gSteps != gStopAt)
        return;
    const std::string where = path + " step " + std::to_string(int(step)) + "\n";
    (void)!write(gTellFd, where.data(), where.size());
    raise(SIGSTOP);
}

TEST_F(StoppedHolder, AStartNeverTakesAHalfTornTableForAShortList)
{
    // One card keeps the steps few; each is a stop and a start.
    UseBench(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101"}]})");
    const std::vector<int> hdmiOnly{3};
    int stops = 0;
    for (int stopAt = 1;; ++stopAt) {
        int tell[2];
        ASSERT_EQ(pipe(tell), 0);
        pid_t leaver = fork();
        if (leaver == 0) {
            testsupport::OwnProcessGroup();
            close(tell[0]);
            if (TRVAPI_Initialize() != 0 || ListedTypes() != hdmiOnly)
                _exit(1);
            gStopAt = stopAt;
            gTellFd = tell[1];
            trv::ipc::SharedRegion::setStepHook(StopAtStep);
            TRVAPI_Uninitialize();
            _exit(0);
        }
        close(tell[1]);
        int status = 0;
        ASSERT_EQ(waitpid(leaver, &status, WUNTRACED), leaver);
        std::string where;
        char buffer[512];
        if (WIFSTOPPED(status)) {
            const ssize_t n = read(tell[0], buffer, sizeof buffer);
            where.assign(buffer, n > 0 ? size_t(n) : 0);
        }
        close(tell[0]);
        if (!WIFSTOPPED(status)) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the leaver could not start";
            break;  // past the last step
        }
        ++stops;
        testing::internal::CaptureStderr();
        const int started = InChild([&] {
            const int rc = TRVAPI_Initialize();
            int result = 0;
            if (rc == 0 && ListedTypes() != hdmiOnly)
                result = 1;
            else if (rc != 0 && rc != ERR_HW_BUSY)
                result = 2;
            else if (rc == ERR_HW_BUSY)
                result = 3;
            TRVAPI_Uninitialize();
            return result;
        });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(started == 0 || started == 3)
            << "stopped at " << where << "1: cards missing, 2: neither listed nor busy";
        // A start that gave up says what the process it waited for was doing.
        if (started == 3) {
            EXPECT_NE(log.find("is being closed by process " + std::to_string(leaver)), std::string::npos)
                << where << log;
        }
        EXPECT_EQ(log.find("being set up"), std::string::npos) << where << log;
        kill(leaver, SIGCONT);
        ASSERT_EQ(waitpid(leaver, &status, 0), leaver);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << where;
    }
    // Held, unmapped, locked and unlinked for the table and for every card's
    // objects.
    EXPECT_GT(stops, 12);
}

// What a start got: 0 every card listed and the HDMI/DVI card opens; 1 the
// start failed; 2 cards missing; 4 the HDMI/DVI card does not open.
int CheckStart()
{
    if (TRVAPI_Initialize() != 0)
        return 1;
    int rc = ListedTypes() == kAllCards ? 0 : 2;
    void* handle = nullptr;
    if (TRVAPI_Device_GetSourceHandle(1, 0, 0, &handle) < 0 || TRVAPI_Device_ReleaseSourceHandle(&handle) < 0)
        rc |= 4;
    return rc;
}

// The processes of a test below: each a forked child that reports on a pipe
// and waits for the word to go on.
struct Peer {
    pid_t pid = -1;
    int toPeer[2] = {-1, -1};
    int fromPeer[2] = {-1, -1};

    template <typename Fn>
    void Start(Fn fn)
    {
        if (pipe(toPeer) != 0 || pipe(fromPeer) != 0)
            std::abort();
        pid = fork();
        if (pid == 0) {
            testsupport::OwnProcessGroup();
            _exit(fn(*this));
        }
    }
    char Await() const { return ReadByte(fromPeer[0]); }
    void Tell(char c) const { WriteByte(toPeer[1], c); }
    // In the peer.
    void Report(char c) const { (void)!write(fromPeer[1], &c, 1); }
    char Heard() const { return ReadByte(toPeer[0]); }
    // The peer's first word after it started: 's' when it stopped itself at
    // its step (it is stopped once this returns), else what it reported.
    char AwaitStopOrReport() const
    {
        const char c = Await();
        int status = 0;
        if (c == 's' && (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)))
            return '?';
        return c;
    }
    int Finish() const
    {
        int status = 0;
        waitpid(pid, &status, 0);
        for (int fd : {toPeer[0], toPeer[1], fromPeer[0], fromPeer[1]})
            close(fd);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Stops the calling process at its gStopAt-th shared-object step, after
// saying so on gTellFd.
void StopAndSay(const std::string&, trv::ipc::SharedRegion::Step)
{
    if (++gSteps != gStopAt)
        return;
    (void)!write(gTellFd, "s", 1);
    raise(SIGSTOP);
}

// The starter of the tests below: stops at its stopAt-th step, then reports
// what its start got (a digit, see CheckStart).
int StartStoppingAt(int stopAt, Peer& self)
{
    gStopAt = stopAt;
    gTellFd = self.fromPeer[1];
    trv::ipc::SharedRegion::setStepHook(StopAndSay);
    const int rc = CheckStart();
    trv::ipc::SharedRegion::setStepHook(nullptr);
    self.Report(char('0' + rc));
    return 0;
}

// A process that stays initialised (as a running console does) is killed at
// each step of another's start in turn: the starter lists every card, and so
// does a process that starts while the starter holds the library.
TEST_F(StoppedHolder, ANeighbourKilledAtEachStepOfAStartLeavesItEveryCard)
{
    UseBench("");
    int steps = 0;
    for (int stopAt = 1;; ++stopAt) {
        Peer neighbour;
        neighbour.Start([](Peer& self) -> int {
            self.Report(char('0' + CheckStart()));
            for (;;)
                pause();  // until killed
        });
        ASSERT_EQ(neighbour.Await(), '0');
        Peer starter;
        starter.Start([stopAt](Peer& self) {
            StartStoppingAt(stopAt, self);
            self.Heard();  // holds the library while a third process starts
            TRVAPI_Uninitialize();
            return 0;
        });
        char got = starter.AwaitStopOrReport();
        const bool stopped = got == 's';
        kill(neighbour.pid, SIGKILL);
        EXPECT_EQ(neighbour.Finish(), 128 + SIGKILL);
        if (stopped) {
            ++steps;
            kill(starter.pid, SIGCONT);
            got = starter.Await();
        }
        EXPECT_EQ(got, '0') << "killed at step " << stopAt
                            << "; 1: start failed, 2: cards missing, 4: HDMI/DVI not opened";
        EXPECT_EQ(InChild([] {
                      const int rc = CheckStart();
                      TRVAPI_Uninitialize();
                      return rc;
                  }),
                  0)
            << "a later start, after the kill at step " << stopAt;
        starter.Tell('g');
        EXPECT_EQ(starter.Finish(), 0);
        if (!stopped)
            break;  // past the starter's last step
    }
    // The device table and every card's objects, opened or created.
    EXPECT_GT(steps, 12);
}

// The last process out is about to let go while another starts, and the
// starter is stopped (Ctrl+Z, a debugger) at each step of its start in turn
// for longer than the leaver waits: the leaver gives up, says what the
// starter was doing and goes; the starter, continued, lists every card.
TEST_F(StoppedHolder, ALeaverThatGivesUpOnAStoppedStartLeavesItEveryCard)
{
    UseBench("");
    int steps = 0;
    for (int stopAt = 1;; ++stopAt) {
        testing::internal::CaptureStderr();  // before the forks: the children's lines too
        Peer leaver;
        leaver.Start([](Peer& self) {
            const int rc = CheckStart();
            self.Report('r');
            self.Heard();
            TRVAPI_Uninitialize();
            return rc;
        });
        ASSERT_EQ(leaver.Await(), 'r');
        Peer starter;
        starter.Start([stopAt](Peer& self) {
            StartStoppingAt(stopAt, self);
            TRVAPI_Uninitialize();
            return 0;
        });
        char got = starter.AwaitStopOrReport();
        const bool stopped = got == 's';
        leaver.Tell('u');
        EXPECT_EQ(leaver.Finish(), 0);
        if (stopped) {
            ++steps;
            kill(starter.pid, SIGCONT);
            got = starter.Await();
        }
        EXPECT_EQ(starter.Finish(), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, '0') << "stopped at step " << stopAt
                            << "; 1: start failed, 2: cards missing, 4: HDMI/DVI not opened\n"
                            << log;
        if (log.find("gave up") != std::string::npos) {
            EXPECT_NE(log.find("is being set up by process " + std::to_string(starter.pid)), std::string::npos)
                << "stopped at step " << stopAt << ": " << log;
        }
        EXPECT_EQ(log.find("being closed"), std::string::npos) << log;
        if (!stopped)
            break;
    }
    EXPECT_GT(steps, 12);
}

}  // namespace
}  // namespace trv::dev
