#include "filter/trace/DebugTrace.h"

#include "TraceTestNames.h"
#include "filter/trace/TraceRecord.h"
#include "filter/trace/TraceViewer.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "platform/ipc/IpcName.h"
#include "tests/support/OtherUser.h"
#include "tests/support/PrivateShm.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace trv::filter {
namespace {

using namespace std::chrono_literals;
using namespace trace_layout;

int SemaphoreValue(const std::string& channel)
{
    sem_t* sem = ::sem_open(DebugTrace::SemaphoreName(channel).c_str(), 0);
    if (sem == SEM_FAILED)
        return -1;
    int value = -1;
    ::sem_getvalue(sem, &value);
    ::sem_close(sem);
    return value;
}

TEST(DebugTrace, NoRingMeansNoTraceAndNoSemaphore)
{
    const std::string channel = UniqueChannel();
    EXPECT_EQ(DebugTrace::Open(channel), nullptr);
    EXPECT_EQ(SemaphoreValue(channel), -1);
}

TEST(DebugTrace, UndersizedRingIsIgnored)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel, kRingSize - 1);
    EXPECT_EQ(DebugTrace::Open(channel), nullptr);
    for (std::size_t i = 0; i < viewer.size(); ++i)
        ASSERT_EQ(viewer.data()[i], 0) << i;
}

TEST(DebugTrace, RecordsAreLaidOutAsTheViewerExpects)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel);
    // Bytes the writer must leave alone.
    std::memset(viewer.data(), 0xAB, viewer.size());
    for (std::size_t i = 0; i < kRecordCount; ++i)
        viewer.data()[i * kRecordSize + kFlags] = 0;
    ManualTime time;
    ScopedTime scoped(&time, &time);
    time.advance(1000ms);
    auto trace = DebugTrace::Open(channel);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->OpenTime(), 1000u);

    const uint8_t* start = viewer.data();
    EXPECT_EQ(LoadLe32(start + kObject), 0u);
    EXPECT_EQ(LoadLe32(start + kThreadId), CurrentThreadId());
    EXPECT_EQ(LoadLe32(start + kTime), 1000u);  // the counter at open
    EXPECT_EQ(LoadLe16(start + kKind), kKindOpened);
    EXPECT_EQ(start[kFlags], kFlagTaken | kFlagComplete);
    EXPECT_STREQ(reinterpret_cast<const char*>(start + kText), "New debug process started");
    for (std::size_t i = kZero; i < kZero + kZeroSize; ++i)
        EXPECT_EQ(start[i], 0) << i;
    EXPECT_EQ(start[kLine], 0xAB);  // not written in start records
    EXPECT_EQ(start[kFunction], 0xAB);

    uint8_t* reserved = trace->Reserve("lDataLen = %d - Resolution req = %d", 480000, 480000);
    ASSERT_NE(reserved, nullptr);
    // The viewer's own mapping of slot 1.
    const uint8_t* rec = viewer.data() + kRecordSize;
    EXPECT_EQ(rec[kFlags], kFlagTaken);
    trace->Complete(reserved, 0x12345678, 4321, 1025, kKindMessage, "CVCamStream::GetNumberOfCapabilities",
                    "a_source_file_name_longer_than_31", 77);
    EXPECT_EQ(rec[0], 0x78);
    EXPECT_EQ(LoadLe32(rec + kObject), 0x12345678u);
    EXPECT_EQ(LoadLe32(rec + kThreadId), 4321u);
    EXPECT_EQ(LoadLe32(rec + kTime), 25u);
    for (std::size_t i = 12; i < 16; ++i)
        EXPECT_EQ(rec[i], 0xAB) << i;
    EXPECT_EQ(LoadLe32(rec + kLine), 77u);
    EXPECT_EQ(LoadLe16(rec + kKind), kKindMessage);
    EXPECT_EQ(rec[kFlags], kFlagTaken | kFlagComplete);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec + kText), "lDataLen = 480000 - Resolution req = 480000");
    EXPECT_STREQ(reinterpret_cast<const char*>(rec + kFunction), "CVCamStream::GetNumberOfCapabil");
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(rec + kFunction)), 31u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + kFile)),
              std::string("a_source_file_name_longer_than_31", 31));
    EXPECT_EQ(rec[319], 0xAB);
    EXPECT_EQ(SemaphoreValue(channel), 2);

    const auto records = viewer.Read(0ms);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, "lDataLen = 480000 - Resolution req = 480000");
    EXPECT_EQ(records[1].line, 77u);
    EXPECT_FALSE(viewer.SlotTaken(0));
}

TEST(DebugTrace, LongTextKeepsItsFirst199Characters)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel);
    auto trace = DebugTrace::Open(channel);
    ASSERT_NE(trace, nullptr);
    std::string text(250, 'x');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    trace->Complete(trace->Reserve("%s", text.c_str()), 1, 1, trace->OpenTime(), kKindMessage, "f", "g", 1);
    const auto records = viewer.Read(0ms);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, text.substr(0, 199));
    EXPECT_EQ(viewer.data()[kRecordSize + 254], 0);
}

TEST(DebugTrace, FullRingDropsMessagesUntilTheViewerFreesASlot)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel);
    auto trace = DebugTrace::Open(channel);
    ASSERT_NE(trace, nullptr);
    for (int i = 1; i < 256; ++i) {
        uint8_t* rec = trace->Reserve("message %d", i);
        ASSERT_NE(rec, nullptr) << i;
        trace->Complete(rec, 0, 0, 0, kKindMessage, "f", "g", 1);
    }
    EXPECT_EQ(trace->Reserve("dropped"), nullptr);
    EXPECT_EQ(trace->Reserve("dropped too"), nullptr);
    trace->Complete(nullptr, 0, 0, 0, kKindMessage, "f", "g", 1);  // harmless
    EXPECT_EQ(SemaphoreValue(channel), 256);
    auto records = viewer.Read(0ms);
    ASSERT_EQ(records.size(), 256u);
    EXPECT_EQ(records[255].text, "message 255");
    uint8_t* rec = trace->Reserve("after");
    ASSERT_NE(rec, nullptr);
    trace->Complete(rec, 0, 0, 0, kKindMessage, "f", "g", 1);
    records = viewer.Read(0ms);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "after");
    EXPECT_EQ(records[0].slot, 0);
}

TEST(DebugTrace, CloseWritesTheEndRecordAndStopsReservations)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel);
    ManualTime time;
    ScopedTime scoped(&time, &time);
    auto trace = DebugTrace::Open(channel);
    ASSERT_NE(trace, nullptr);
    uint8_t* pending = trace->Reserve("reserved before close");
    time.advance(40ms);
    trace->Close();
    EXPECT_EQ(trace->Reserve("late"), nullptr);
    // A record reserved before the close may still be completed.
    trace->Complete(pending, 9, 9, trace->OpenTime() + 5, kKindMessage, "f", "g", 3);
    trace->Close();  // once only
    const auto records = viewer.Read(0ms);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].kind, kKindClosing);
    EXPECT_EQ(records[2].text, "Debug process ending");
    EXPECT_EQ(records[2].time, trace->OpenTime() + 40);  // the counter at close
    EXPECT_EQ(records[2].object, 0u);
    EXPECT_EQ(records[1].text, "reserved before close");
}

TEST(DebugTrace, NewClientStartsAtSlotZeroAndSkipsItsStartWhenTaken)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel);
    DebugTrace::Open(channel).reset();  // start and end record, both unread
    auto second = DebugTrace::Open(channel);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Reserve("dropped: slot 0 unread"), nullptr);
    auto records = viewer.Read(0ms);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, kKindOpened);
    EXPECT_EQ(records[1].kind, kKindClosing);
    second.reset();
    // Freed slots: the next client's start record goes to slot 0.
    auto third = DebugTrace::Open(channel);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(viewer.SlotTaken(0));
}

// A file of `size` zero bytes at path, made with mode (whatever the umask).
bool MakeFile(const std::string& path, mode_t mode, off_t size)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return false;
    const bool made = ::fchmod(fd, mode) == 0 && ::ftruncate(fd, size) == 0;
    ::close(fd);
    return made;
}

// A semaphore of the current user's under name, with mode.
bool MakeSemaphore(const std::string& name, const std::string& path, mode_t mode)
{
    sem_t* sem = ::sem_open(name.c_str(), O_CREAT | O_EXCL, mode, 0);
    if (sem == SEM_FAILED)
        return false;
    ::sem_close(sem);
    return ::chmod(path.c_str(), mode) == 0;
}

// True when the file at path holds only zero bytes: nobody wrote to it.
bool Untouched(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    std::vector<uint8_t> bytes(kRingSize + 8192);
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    return n >= 0 && std::all_of(bytes.begin(), bytes.begin() + n, [](uint8_t b) { return b == 0; });
}

// Files planted under a channel's names by another user (or by this one in a
// form the writer must refuse): the writer maps none of them, writes and
// posts nothing, and says which file it refused and why.
TEST(DebugTrace, JoinsOnlyARingAndSemaphoreOfItsOwnUser)
{
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    const uid_t other = testsupport::OtherUid(0);
    const std::string owner = ipc::DescribeUser(other);
    struct Paths {
        std::string ring, sem, semName, target;
    };
    auto asOther = [&](const std::function<bool()>& fn) {
        return testsupport::AsUser(other, [&] { return fn() ? 0 : 1; });
    };
    // A ring this user could trace into, to plant the semaphore cases beside.
    auto ownRing = [](const Paths& p) { return MakeFile(p.ring, 0600, kRingSize); };
    struct Case {
        const char* name;
        std::function<bool(const Paths&)> plant;
        std::function<std::string(const Paths&)> refusal;
    };
    const Case cases[] = {
        {"another user's ring open to all",
         [&](const Paths& p) { return asOther([&] { return MakeFile(p.ring, 0666, kRingSize); }) == 0; },
         [&](const Paths& p) { return p.ring + " belongs to " + owner + ", not to you"; }},
        {"another user's private ring",
         [&](const Paths& p) { return asOther([&] { return MakeFile(p.ring, 0600, kRingSize); }) == 0; },
         [&](const Paths& p) { return p.ring + " belongs to " + owner + ", not to you"; }},
        {"own ring others may read", [](const Paths& p) { return MakeFile(p.ring, 0644, kRingSize); },
         [](const Paths& p) { return p.ring + " has mode 0644, not 0600"; }},
        {"own ring too large", [](const Paths& p) { return MakeFile(p.ring, 0600, kRingSize + 4096); },
         [](const Paths& p) { return p.ring + " is 86016 bytes, not 81920"; }},
        {"another user's link to an own ring",
         [&](const Paths& p) {
             return MakeFile(p.target, 0600, kRingSize) &&
                    asOther([&] { return ::symlink(p.target.c_str(), p.ring.c_str()) == 0; }) == 0;
         },
         [](const Paths& p) { return p.ring + " is a symbolic link"; }},
        {"another user's folder",
         [&](const Paths& p) { return asOther([&] { return ::mkdir(p.ring.c_str(), 0777) == 0; }) == 0; },
         [](const Paths& p) { return p.ring + " is not a regular file"; }},
        {"another user's semaphore",
         [&](const Paths& p) {
             return ownRing(p) && asOther([&] { return MakeSemaphore(p.semName, p.sem, 0666); }) == 0;
         },
         [&](const Paths& p) { return p.sem + " belongs to " + owner + ", not to you"; }},
        {"own semaphore cut short",
         [&](const Paths& p) {
             return ownRing(p) && MakeSemaphore(p.semName, p.sem, 0600) && ::truncate(p.sem.c_str(), 0) == 0;
         },
         [](const Paths& p) { return p.sem + " is 0 bytes, not " + std::to_string(sizeof(sem_t)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string channel = UniqueChannel();
        const Paths p{DebugTrace::RingPath(channel), DebugTrace::SemaphorePath(channel),
                      DebugTrace::SemaphoreName(channel), DebugTrace::RingPath(channel + "_target")};
        ASSERT_TRUE(c.plant(p));
        std::string refusal;
        EXPECT_EQ(DebugTrace::Open(channel, &refusal), nullptr);
        EXPECT_EQ(refusal, c.refusal(p));
        struct stat st {};
        if (::lstat(p.ring.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_TRUE(Untouched(p.ring)) << "no start record";
        }
        if (::lstat(p.target.c_str(), &st) == 0) {
            EXPECT_TRUE(Untouched(p.target)) << "nothing through the link";
        }
        if (::lstat(p.sem.c_str(), &st) == 0 && st.st_size > 0) {
            EXPECT_EQ(SemaphoreValue(channel), 0) << "never posted";
        }
        ::unlink(p.ring.c_str());
        ::rmdir(p.ring.c_str());
        ::unlink(p.sem.c_str());
        ::unlink(p.target.c_str());
    }
}

// A ring another viewer sized without reserving its pages, in a folder that
// is full: the writer refuses it, naming the ring and the reason, instead of
// dying of SIGBUS at its start record.
TEST(DebugTrace, AnUnreservedRingInAFullFolderIsARefusalNotASignal)
{
    const std::string channel = UniqueChannel();
    const std::string ring = DebugTrace::RingPath(channel);
    const testsupport::PrivateShmRun run = testsupport::InPrivateShm("64k", [&] {
        const int fd = ::open(ring.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::ftruncate(fd, kRingSize) != 0 ||
            !MakeSemaphore(DebugTrace::SemaphoreName(channel), DebugTrace::SemaphorePath(channel), 0600))
            return std::string("cannot make the channel");
        ::close(fd);
        // Fill the folder.
        const int filler = ::open("/dev/shm/filler", O_WRONLY | O_CREAT | O_EXCL, 0600);
        const std::vector<char> page(4096, 'x');
        while (::write(filler, page.data(), page.size()) > 0) {}
        ::close(filler);
        std::string refusal;
        const bool opened = DebugTrace::Open(channel, &refusal) != nullptr;
        return opened ? std::string("opened") : refusal;
    });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.text, "cannot reserve 81920 bytes for " + ring + ": No space left on device");
}

TEST(TraceViewer, MakesAChannelTheWriterJoinsWhateverTheUmask)
{
    const std::string channel = UniqueChannel();
    const mode_t previous = ::umask(0277);
    std::unique_ptr<TraceViewer> viewer;
    try {
        viewer = std::make_unique<TraceViewer>(channel);
    } catch (...) {
    }
    ::umask(previous);
    ASSERT_NE(viewer, nullptr);
    for (const std::string& path : {DebugTrace::RingPath(channel), DebugTrace::SemaphorePath(channel)}) {
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
    }
    std::string refusal;
    auto trace = DebugTrace::Open(channel, &refusal);
    ASSERT_NE(trace, nullptr) << refusal;
    trace->Complete(trace->Reserve("joined"), 1, 1, trace->OpenTime(), kKindMessage, "f", "g", 1);
    const auto records = viewer->Read(0ms);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, "joined");
}

TEST(TraceViewer, AChannelHeldByAnotherUserIsRefusedNamingItsOwner)
{
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    const uid_t other = testsupport::OtherUid(0);
    const std::string channel = UniqueChannel();
    const std::string ring = DebugTrace::RingPath(channel);
    ASSERT_EQ(testsupport::AsUser(other, [&] { return MakeFile(ring, 0600, kRingSize) ? 0 : 1; }), 0);
    std::string refusal;
    try {
        TraceViewer viewer(channel);
    } catch (const std::runtime_error& e) {
        refusal = e.what();
    }
    EXPECT_EQ(refusal,
              "cannot create the trace ring " + ring + " (a file of " + ipc::DescribeUser(other) + "): File exists");
    ::unlink(ring.c_str());
}

// A folder too full for the ring: the viewer refuses, naming the folder, the
// ring and the reason, and leaves nothing behind; it never dies of SIGBUS.
TEST(TraceViewer, AFullFolderIsARefusalNotASignal)
{
    const std::string channel = UniqueChannel();
    const testsupport::PrivateShmRun run = testsupport::InPrivateShm("64k", [&] {
        std::string outcome;
        try {
            TraceViewer viewer(channel);
            viewer.Read(0ms);
            outcome = "made";
        } catch (const std::exception& e) {
            outcome = e.what();
        }
        struct stat st {};
        for (const std::string& path : {DebugTrace::RingPath(channel), DebugTrace::SemaphorePath(channel)})
            if (::lstat(path.c_str(), &st) == 0)
                outcome += "; left behind: " + path;
        return outcome;
    });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.text, "cannot reserve 81920 bytes for the trace ring QTRC_" + channel +
                            " in /dev/shm: No space left on device");
}

}  // namespace
}  // namespace trv::filter
