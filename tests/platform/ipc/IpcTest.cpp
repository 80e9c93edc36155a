/*
 * Tests for where shared IPC objects are placed, how shared regions and named mutexes behave
 * across processes and users, and how child programs are spawned. ObjectPath builds each object's
 * path from XDG_RUNTIME_DIR and TRV_IPC_NAMESPACE, so tests that change those variables put them
 * back or change them only inside a child. SharedRegion::open reports a Result and whether this
 * caller created the object. A creator must call finishInit before other openers are let in.
 * Cross-process cases run in forked children, and their exit code or a bit mask carries the
 * outcome back to the parent.
 */
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SmallFolder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/ipc/IpcName.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/SharedRegion.h"
#include "platform/process/Process.h"

using trv::ipc::NamedMutex;
using trv::ipc::ObjectPath;
using trv::ipc::SharedRegion;

namespace {

using testsupport::InChild;

// Adds the pid so separate runs of the test binary never meet on one object; for example "region"
// in pid 4242 becomes ObjectPath("region.4242").
std::string UniqueName(const char* what)
{
    return ObjectPath(std::string(what) + "." + std::to_string(getpid()));
}

}  // namespace

TEST(IpcName, LibraryObjectsLiveInTheUsersFolderWithTheNamespaceOthersInDevShm)
{
    // Both values are saved so they can be restored at the end, because later tests in the same
    // process build paths from them.
    const std::string run = getenv("XDG_RUNTIME_DIR");
    const std::string ns = getenv("TRV_IPC_NAMESPACE");
    setenv("TRV_IPC_NAMESPACE", "ns_", 1);
    // The namespace is put before the name and slashes become dots: "PlxDevice0/SharedObject"
    // becomes "ns_PlxDevice0.SharedObject" under $XDG_RUNTIME_DIR/trv-ipc.
    EXPECT_EQ(ObjectPath("PlxDevice0/SharedObject"), run + "/trv-ipc/ns_PlxDevice0.SharedObject");
    // Global scope ignores both the runtime folder and the namespace, and keeps the name unchanged
    // directly under /dev/shm.
    EXPECT_EQ(ObjectPath("QTRC_DEBUG1", trv::ipc::Scope::Global), "/dev/shm/QTRC_DEBUG1");
    unsetenv("TRV_IPC_NAMESPACE");
    // With the namespace unset there is no prefix, so "a/b/c" becomes "a.b.c".
    EXPECT_EQ(ObjectPath("a/b/c"), run + "/trv-ipc/a.b.c");
    // Without a session folder of its own (unset, or one others may write
    // to), the user's folder in /dev/shm.
    const std::string mine = "/dev/shm/trv-ipc-" + std::to_string(geteuid()) + "/a.b.c";
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(ObjectPath("a/b/c"), mine);
    setenv("XDG_RUNTIME_DIR", "/tmp", 1);
    EXPECT_EQ(ObjectPath("a/b/c"), mine);
    // Restoring both variables keeps the paths that later tests expect.
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("TRV_IPC_NAMESPACE", ns.c_str(), 1);
}

TEST(SharedRegion, FirstOpenerCreatesLaterOnesShareAndLastOneOutRemovesIt)
{
    const std::string name = UniqueName("region");
    SharedRegion a;
    // The first opener becomes the creator. Other openers are held back until it calls finishInit,
    // so the byte is written before that call.
    ASSERT_EQ(a.open(name, 64), SharedRegion::Result::Ok);
    EXPECT_TRUE(a.creator());
    a.data()[5] = 0x5A;
    // Without this call, b.open below would wait for the creator instead of returning.
    a.finishInit();

    SharedRegion b;
    ASSERT_EQ(b.open(name, 64), SharedRegion::Result::Ok);
    EXPECT_FALSE(b.creator());
    EXPECT_EQ(b.data()[5], 0x5A);

    SharedRegion wrong;
    // An open must ask for the existing object's size: 65 against 64 gives SizeMismatch and leaves
    // a and b untouched.
    EXPECT_EQ(wrong.open(name, 65), SharedRegion::Result::SizeMismatch);

    // Once the last holder closes, the name is gone, so c can ask for a different size (32),
    // becomes the creator again and reads zeros.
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
    // InChild reports death by a signal as 128 plus the signal number.
    EXPECT_EQ(rc, 128 + SIGKILL);
    SharedRegion r;
    // The object left behind is treated as new: this opener is the creator and every byte is zero,
    // not the child's 0xEE.
    ASSERT_EQ(r.open(name, 16), SharedRegion::Result::Ok);
    EXPECT_TRUE(r.creator());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.data()[i], 0) << i;
}

// A folder full up (a small runtime folder, a /dev/shm another user filled)
// refuses an object with the folder, the object and the system's reason; no
// write through a mapping ever faults. Also for an object whose maker did not
// reserve its space, which this process joins.
TEST(SharedRegion, AFullFolderIsRefusedWithItsNameNeverAFault)
{
    char made[] = "/tmp/trv-full-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    // The lambda returns a bit mask of failures, which the message at the end decodes.
    // kNoSmallFolder means no small folder could be had, and the test is skipped.
    const int rc = testsupport::WithSmallFolder(folder, 64, [&] {
        // Makes ObjectPath resolve into folder/trv-ipc, so every object below lands in the small
        // folder.
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        const std::string objects = folder + "/trv-ipc";
        // Made while there is room: an object nobody reserved, as a file
        // shortened to its size leaves it, which another process holds.
        const std::string sparse = ObjectPath("sparse");
        SharedRegion first;
        if (first.open(ObjectPath("first"), 4096) != SharedRegion::Result::Ok)
            return 1;
        // O_EXCL makes the file new. ftruncate gives it 32768 bytes without writing any of them.
        // The read lock on byte 1, held through this descriptor, is what makes the file count as
        // held by another process.
        const int fd = ::open(sparse.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        struct flock user {};
        user.l_type = F_RDLCK;
        user.l_start = 1;
        user.l_len = 1;
        if (fd < 0 || ftruncate(fd, 32768) != 0 || fcntl(fd, F_OFD_SETLK, &user) != 0)
            return 2;
        // Only 8192 bytes are left free, fewer than either request below (16384 and 32768), so
        // both must be refused.
        if (!testsupport::FillLeaving(folder, 8192))
            return 3;
        int result = 0;
        for (const auto& [path, size] :
             {std::pair{ObjectPath("big"), size_t(16384)}, std::pair{sparse, size_t(32768)}}) {
            SharedRegion r;
            const SharedRegion::Result opened = r.open(path, size);
            if (opened == SharedRegion::Result::Ok) {
                std::memset(r.data(), 1, size);  // faults (SIGBUS) where the pages cannot be had
                result |= 4;
                continue;
            }
            // The refusal must name the object's path, the folder and the text of ENOSPC.
            const std::string said = r.refusal();
            if (said.find("shared object " + path) == std::string::npos || said.find(objects) == std::string::npos ||
                said.find("No space left on device") == std::string::npos)
                result |= 8;
        }
        struct stat st {};
        if (lstat(ObjectPath("big").c_str(), &st) == 0)
            result |= 16;                    // no empty object is left behind
        // first reserved its 4096 bytes while there was room, so this write must succeed; a SIGBUS
        // would end the lambda with 128+7.
        std::memset(first.data(), 2, 4096);  // what was made while there was room stays usable
        return result;
    });
    rmdir(made);
    if (rc == testsupport::kNoSmallFolder)
        GTEST_SKIP() << testsupport::kNoSmallFolderWhy;
    EXPECT_EQ(rc, 0) << "1, 2, 3: set-up; 4: opened although the folder is full; 8: the refusal does not name the "
                        "object, the folder and the reason; 16: an empty object left behind; 128+7: SIGBUS";
}

// What stands under an object's name in the user's own folder, if it is not
// an object, is named in the refusal.
TEST(SharedRegion, WhatStandsUnderAnObjectsNameIsNamed)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> plant;
        const char* said;
    };
    // Each case plants a different kind of non-regular file under the object's name, with the
    // exact wording the refusal must use.
    const Case cases[] = {
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }, "is a folder, not a regular file"},
        {"named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
         "is a named pipe, not a regular file"},
        {"socket",
         [](const std::string& p) {
             // Bound by its name in its folder: the whole path is longer
             // than a socket address holds.
             const std::filesystem::path here = std::filesystem::current_path();
             const std::filesystem::path at = p;
             // Binding by a relative name needs this process's working directory to be the
             // socket's folder, so it is changed here and restored before returning.
             std::filesystem::current_path(at.parent_path());
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, at.filename().c_str(), sizeof address.sun_path - 1);
             // Closing the descriptor leaves the socket file on disk, and that file is what the
             // open below meets.
             const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0)
                 ::close(fd);
             std::filesystem::current_path(here);
             return bound;
         },
         "is a socket, not a regular file"},
    };
    for (const Case& c : cases) {
        const std::string path = UniqueName(c.what);
        {
            // Opening another object first creates the user's folder, so plant has somewhere to
            // put its file. The scope closes this object before the check.
            SharedRegion folderMade;  // the user's folder exists
            ASSERT_EQ(folderMade.open(UniqueName("first"), 16), SharedRegion::Result::Ok);
            ASSERT_TRUE(c.plant(path)) << c.what << ": " << std::strerror(errno);
        }
        SharedRegion r;
        const auto started = std::chrono::steady_clock::now();
        // The 200 is a wait limit. The timing check below only guards against the open hanging on
        // something that is not an object.
        EXPECT_EQ(r.open(path, 16, 200), SharedRegion::Result::Refused) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;  // never waited on
        EXPECT_EQ(r.refusal(), "shared object " + path + " " + c.said + "; remove it") << c.what;
        // std::filesystem::remove deletes an empty folder, a pipe or a socket alike, so the next
        // case starts clean.
        std::filesystem::remove(path);
    }
}

TEST(SharedRegion, OpenersWaitUntilTheCreatorHasFinished)
{
    const std::string name = UniqueName("init");
    SharedRegion creator;
    ASSERT_EQ(creator.open(name, 8), SharedRegion::Result::Ok);
    std::atomic<bool> opened{false};
    uint8_t seen = 0;
    // This thread's open blocks while the creator has not yet called finishInit.
    std::thread later([&] {
        SharedRegion r;
        if (r.open(name, 8) == SharedRegion::Result::Ok) {
            seen = r.data()[0];
            opened = true;
        }
    });
    // 50 ms gives the thread time to reach open; opened still being false shows that it is
    // waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened.load());
    // Written before finishInit, so the waiting opener must read 42. Reading seen after join is
    // ordered by the join.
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
        testsupport::OwnProcessGroup();
        SharedRegion r;
        if (r.open(name, 8) != SharedRegion::Result::Ok || !r.creator())
            _exit(1);
        raise(SIGSTOP);  // inside its set-up
        r.data()[0] = 7;
        r.finishInit();
        _exit(0);  // the name stays until the waiter below lets it go
    }
    int status = 0;
    // WUNTRACED makes waitpid return when the child stops, so the opener below runs only while the
    // creator is stopped partway through set-up.
    ASSERT_EQ(waitpid(creator, &status, WUNTRACED), creator);
    ASSERT_TRUE(WIFSTOPPED(status));

    SharedRegion r;
    const auto start = std::chrono::steady_clock::now();
    // With a 200 ms limit the open ends as Busy after at least 200 ms, names the creator's pid as
    // the holder and leaves nothing open.
    EXPECT_EQ(r.open(name, 8, 200), SharedRegion::Result::Busy);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(r.busyHolder(), creator);
    EXPECT_FALSE(r.isOpen());

    // A wait without limit goes on once the creator does.
    std::thread resume([creator] {
        // The 20 ms delay lets the open below start waiting before the creator is resumed.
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
    // After a successful open no holder is reported.
    EXPECT_EQ(later.busyHolder(), 0);
}

// Two users at once, as root with children that drop to two other uids.
class TwoUsers : public ::testing::Test {
protected:
    // Runs only as root. Each other uid's /dev/shm folder is removed first so that leftovers from
    // earlier runs cannot decide the outcome.
    void SetUp() override
    {
        if (!testsupport::IsRoot())
            GTEST_SKIP() << testsupport::kNotRoot;
        for (int i = 0; i < 2; ++i) {
            uid_[i] = testsupport::OtherUid(i);
            shmFolder_[i] = "/dev/shm/trv-ipc-" + std::to_string(uid_[i]);
            std::filesystem::remove_all(shmFolder_[i]);
        }
    }
    void TearDown() override
    {
        // The empty check covers a SetUp that skipped before filling in the folders.
        for (const std::string& f : shmFolder_)
            if (!f.empty())
                std::filesystem::remove_all(f);
    }

    uid_t uid_[2] = {};
    std::string shmFolder_[2];
};

TEST_F(TwoUsers, EachHasObjectsOfItsOwnAtTheSameTime)
{
    // Each child writes one byte to ready once it holds its objects; one byte on go releases each
    // child.
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t users[2];
    for (int i = 0; i < 2; ++i) {
        users[i] = fork();
        if (users[i] == 0) {
            // The child leaves through _exit with the lambda's code, so it never returns into the
            // test framework.
            _exit([&] {
                if (!testsupport::BecomeUser(uid_[i]))
                    return 125;
                // Without a session folder both users get the same object name in /dev/shm, but
                // each in their own trv-ipc-<uid> folder.
                unsetenv("XDG_RUNTIME_DIR");
                SharedRegion table;
                NamedMutex lock;
                const std::string name = ObjectPath("DeviceLookupTable.Plx.SharedLookupTable");
                // Each user must be the creator, so the other user's object of the same name does
                // not count.
                if (table.open(name, 64) != SharedRegion::Result::Ok || !table.creator())
                    return 1;
                table.finishInit();
                if (!lock.open(ObjectPath("DeviceLookupTable.PlxSharedLookupTable.Mutex")) ||
                    lock.lock(0) != NamedMutex::LockResult::Acquired)
                    return 2;
                struct stat st {};
                if (stat(name.c_str(), &st) != 0 || st.st_uid != uid_[i] || (st.st_mode & 07777) != 0600)
                    return 3;
                if (stat(shmFolder_[i].c_str(), &st) != 0 || st.st_uid != uid_[i] || (st.st_mode & 07777) != 0700)
                    return 4;
                char c = 'r';
                (void)!write(ready[1], &c, 1);
                (void)!read(go[0], &c, 1);  // both hold theirs now
                lock.unlock();
                return 0;
            }());
        }
    }
    char c = 0;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "a user could not make its objects";
    // Two bytes, one for each child's read.
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(users[i], &status, 0), users[i]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "user " << i << ": 1 table not its own, 2 lock, 3 object not 0600 and its own, 4 folder";
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
}

TEST_F(TwoUsers, WhatAnotherUserPlantsUnderThisUsersNameIsRefusedWithWhoseItIs)
{
    // The refusal names the other owner in the form "uid N".
    const std::string other = "uid " + std::to_string(uid_[1]);
    const std::string folder = shmFolder_[0];
    // Built by hand to equal ObjectPath("table") when XDG_RUNTIME_DIR is unset: the folder, then
    // the namespace, then "table".
    const std::string object = folder + "/" + std::string(getenv("TRV_IPC_NAMESPACE")) + "table";
    auto ownFolder = [&] {
        std::filesystem::create_directory(folder);
        // The folder is made to belong to this user with mode 0700, so only the planted object
        // differs in the cases that use it.
        return chown(folder.c_str(), uid_[0], uid_[0]) == 0 && chmod(folder.c_str(), 0700) == 0;
    };
    auto plant = [&](uid_t owner, mode_t mode) {
        int fd = ::open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        // The planted file is 64 bytes long; the size check after each case uses that length to
        // show the file was left alone.
        bool ok = fd >= 0 && ftruncate(fd, 64) == 0 && fchown(fd, owner, owner) == 0 && fchmod(fd, mode) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    struct Case {
        const char* what;
        std::function<bool()> setUp;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases{
        {"the other user made the folder first and left an object in it",
         [&] {
             return testsupport::AsUser(uid_[1], [&] {
                        // umask 0 makes the folder 0777 and the object 0666 exactly as requested.
                        umask(0);
                        if (mkdir(folder.c_str(), 0777) != 0)
                            return 1;
                        int fd = ::open(object.c_str(), O_RDWR | O_CREAT, 0666);
                        return fd >= 0 && ftruncate(fd, 64) == 0 ? 0 : 2;
                    }) == 0;
         },
         {"folder of shared objects " + folder, "belongs to " + other, "remove it", "XDG_RUNTIME_DIR"}},
        {"an object of the other user's in this user's folder",
         [&] { return ownFolder() && plant(uid_[1], 0666); },
         {"shared object " + object, "belongs to " + other, "remove it"}},
        {"an object of this user's that others may write",
         [&] { return ownFolder() && plant(uid_[0], 0666); },
         {"shared object " + object, "mode 0666, not 0600", "remove it"}},
        {"a link in place of the object",
         [&] { return ownFolder() && symlink("/dev/null", object.c_str()) == 0; },
         {"shared object " + object, "symbolic link", "remove it"}},
    };
    for (const Case& c : cases) {
        // Each case starts with no folder at all.
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(c.setUp()) << c.what;
        int seen[2];
        ASSERT_EQ(pipe(seen), 0);
        const int rc = testsupport::AsUser(uid_[0], [&] {
            unsetenv("XDG_RUNTIME_DIR");
            SharedRegion r;
            const SharedRegion::Result result = r.open(ObjectPath("table"), 64, 200);
            (void)!write(seen[1], r.refusal().data(), r.refusal().size());
            return result == SharedRegion::Result::Refused ? 0 : 1;
        });
        ::close(seen[1]);
        std::string said;
        char buffer[512];
        // Reads until end of file, since the text may arrive in more than one piece.
        for (ssize_t n; (n = read(seen[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        ::close(seen[0]);
        EXPECT_EQ(rc, 0) << c.what << ": not refused";
        for (const std::string& part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << c.what << ": " << said;
        struct stat st {};
        // A symbolic link is not checked for size, because the object there is /dev/null.
        if (lstat(object.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
            EXPECT_EQ(st.st_size, 64) << c.what << ": the planted object was changed";
    }

    // A session folder of its own is out of the other user's reach: what
    // was planted in /dev/shm blocks nothing.
    char made[] = "/tmp/trv-session-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string session = made;
    ASSERT_EQ(chown(session.c_str(), uid_[0], uid_[0]), 0);
    // Owned by this user and closed to everyone else, this folder is taken as the session folder,
    // unlike /tmp.
    ASSERT_EQ(chmod(session.c_str(), 0700), 0);
    EXPECT_EQ(testsupport::AsUser(
                  uid_[0],
                  [&] {
                      setenv("XDG_RUNTIME_DIR", session.c_str(), 1);
                      SharedRegion r;
                      // Creator must be true: whatever was planted in /dev/shm is never reached.
                      return r.open(ObjectPath("table"), 64, 200) == SharedRegion::Result::Ok && r.creator() ? 0 : 1;
                  }),
              0);
    std::filesystem::remove_all(session);
}

TEST(NamedMutex, IsRecursiveAndSharedBetweenProcesses)
{
    const std::string name = UniqueName("mutex");
    NamedMutex m;
    ASSERT_TRUE(m.open(name));
    EXPECT_EQ(m.lock(), NamedMutex::LockResult::Acquired);
    // A second lock from the same thread succeeds, and it needs a second unlock below.
    EXPECT_EQ(m.lock(), NamedMutex::LockResult::Acquired);  // same thread again
    int rc = InChild([&] {
        NamedMutex other;
        if (!other.open(name))
            return 1;
        // While the parent holds the mutex, another process's 50 ms attempt must end in TimedOut.
        return other.lock(50) == NamedMutex::LockResult::TimedOut ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    m.unlock();
    m.unlock();
    // With both unlocks done, a child acquires the mutex within its 1000 ms limit.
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
    // The next locker after a dead holder gets Abandoned but still holds the mutex, which is why
    // unlock follows; after that a lock is plain Acquired again.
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
        // The program path and argv are passed separately, with argv[0] given as "sh".
        ASSERT_EQ(trv::SpawnProcess("/bin/sh", {"sh", "-c", c.script}, &pid), 0);
        trv::ProcessExit e = trv::WaitProcess(pid);
        EXPECT_EQ(e.exited, c.exited) << c.script;
        // A process killed by a signal has exited false and exitCode -1, so success() is false.
        EXPECT_EQ(e.exitCode, c.code) << c.script;
        EXPECT_EQ(e.success(), c.exited && c.code == 0) << c.script;
    }
    pid_t pid = 0;
    // A bare name is not searched for in PATH, so the spawn fails.
    EXPECT_NE(trv::SpawnProcess("sh", {"sh"}, &pid), 0);  // no PATH search
    EXPECT_NE(trv::SpawnProcess("/nonexistent/program", {"x"}, &pid), 0);
}

TEST(Process, ArgumentsReachTheChildUntouchedAndListedDescriptorsAreInherited)
{
    int fds[2];
    // Both ends are close-on-exec. Listing fds[1] in the spawn lets the child inherit it anyway,
    // while fds[0] stays behind.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    pid_t pid = 0;
    std::string fd = std::to_string(fds[1]);
    ASSERT_EQ(
        trv::SpawnProcess("/bin/sh", {"sh", "-c", "printf '%s|%s' \"$1\" \"$2\" >&" + fd, "sh", "a b;$(x)", "\"q\""},
                          &pid, {fds[1]}),
        0);
    // The parent closes its write end so that only the child holds it.
    close(fds[1]);
    char buf[64] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    EXPECT_TRUE(trv::WaitProcess(pid).success());
    ASSERT_GT(n, 0);
    // The metacharacters come back exactly as given, so no shell parsed the arguments on the way.
    EXPECT_STREQ(buf, "a b;$(x)|\"q\"");
}
