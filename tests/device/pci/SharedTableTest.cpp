#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "device/core/EException.h"
#include "device/pci/SharedLookupTable.h"
#include "device/pci/SharedObject.h"
#include "device/pci/LittleEndian.h"
#include "platform/ipc/IpcName.h"
#include "platform/ipc/SharedRegion.h"

namespace trv::dev {

namespace {

using testsupport::InChild;

int CodeOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EException& e) {
        return e.code;
    }
    return 0;
}

std::string Unique(const char* what)
{
    return std::string(what) + std::to_string(getpid());
}

}  // namespace

TEST(SharedLookupTable, CreatorWritesTheHeaderAndEntriesKeepTheirLayout)
{
    const std::string prefix = "DeviceLookupTable." + Unique("Plx");
    SharedLookupTable table(prefix);
    ASSERT_TRUE(table.Creator());
    EXPECT_EQ(le::Get32(table.Data() + 0), 16812u);
    EXPECT_EQ(le::Get32(table.Data() + 4), 32u);
    EXPECT_EQ(le::Get32(table.Data() + 8), 525u);
    table.FinishInit();

    EXPECT_EQ(table.FindFreeEntry(), 0);
    LookupTableEntry e{true, 361, u"PlxDevice3"};
    ASSERT_TRUE(table.WriteEntry(0, e));
    EXPECT_EQ(table.FindFreeEntry(), 1);
    const uint8_t* raw = table.Data() + 12;
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(le::Get32(raw + 1), 361u);
    EXPECT_EQ(le::Get16(raw + 5), u'P');
    EXPECT_EQ(le::Get16(raw + 5 + 2 * 10), 0);

    // Another process opens the same table and reads the entry back.
    int rc = InChild([&] {
        SharedLookupTable other(prefix);
        LookupTableEntry read;
        if (other.Creator() || !other.ReadEntry(0, &read))
            return 1;
        return read.used && read.recordSize == 361 && read.name == u"PlxDevice3" ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);

    LookupTableEntry dummy;
    EXPECT_FALSE(table.ReadEntry(-1, &dummy));
    EXPECT_FALSE(table.ReadEntry(32, &dummy));
    EXPECT_FALSE(table.WriteEntry(32, e));
    for (int i = 1; i < 32; ++i)
        ASSERT_TRUE(table.WriteEntry(i, e));
    EXPECT_EQ(table.FindFreeEntry(), -1);
}

TEST(SharedLookupTable, MalformedEntriesReadAsFree)
{
    SharedLookupTable table("DeviceLookupTable." + Unique("Bad"));
    table.FinishInit();
    struct Case {
        const char* what;
        int32_t recordSize;
        bool terminate;
    } cases[] = {
        {"unterminated name", 361, false},
        {"zero record size", 0, true},
        {"negative record size", -5, true},
        {"huge record size", 0x7FFFFFFF, true},
    };
    for (const Case& c : cases) {
        uint8_t* raw = table.Data() + 12;
        std::memset(raw, 'A', LookupTableEntry::kSize);
        raw[0] = 1;
        le::Put32(raw + 1, uint32_t(c.recordSize));
        if (c.terminate)
            le::Put16(raw + 5 + 2 * 4, 0);
        LookupTableEntry e;
        ASSERT_TRUE(table.ReadEntry(0, &e));
        EXPECT_FALSE(e.used) << c.what;
    }
}

TEST(SharedLookupTable, AnExistingTableOfAnotherSizeFailsWithNotSupported)
{
    const std::string prefix = "DeviceLookupTable." + Unique("Size");
    trv::ipc::SharedRegion squatter;
    ASSERT_EQ(squatter.open(trv::ipc::ObjectPath(prefix + ".SharedLookupTable"), 100),
              trv::ipc::SharedRegion::Result::Ok);
    squatter.finishInit();
    EXPECT_EQ(CodeOf([&] { SharedLookupTable t(prefix); }), -3);
}

TEST(SharedObject, OneProcessAtATimeOwnsSlotZero)
{
    const std::string name = Unique("PlxDevice");
    SharedObject obj(name, 361);
    EXPECT_TRUE(obj.Claim(0));
    EXPECT_TRUE(obj.Claim(0));  // own id already there
    EXPECT_FALSE(obj.Claim(10));
    EXPECT_FALSE(obj.Claim(-1));
    int rc = InChild([&] {
        SharedObject other(name, 361);
        if (other.Claim(0))
            return 1;  // the parent holds it
        if (other.Release(0))
            return 2;  // not ours to release
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(obj.Release(0));
    EXPECT_FALSE(obj.Release(0));
    rc = InChild([&] {
        SharedObject other(name, 361);
        return other.Claim(0) ? 0 : 1;  // released on destruction again
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(obj.Owner(0), 0);
}

// A claim stands while its process lives, stopped or not, whatever pid
// namespace either side runs in; a killed claimer's claim is gone at once.
TEST(SharedObject, AClaimStandsExactlyAsLongAsItsProcess)
{
    struct Case {
        const char* holder;
        bool inOwnNamespace;
        int signal;  // sent to the holder while it holds the claim
        bool claimStands;
    };
    const Case cases[] = {
        {"killed", false, SIGKILL, false},
        {"stopped", false, SIGSTOP, true},
        {"in a pid namespace of its own", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        const std::string name = Unique("Claim");
        SharedObject obj(name, 361);
        int said[2], go[2];
        ASSERT_EQ(pipe(said), 0);
        ASSERT_EQ(pipe(go), 0);
        auto hold = [&] {
            SharedObject other(name, 361);
            char c = other.Claim(0) ? 'c' : 'x';
            (void)!write(said[1], &c, 1);
            (void)!read(go[0], &c, 1);
            return 0;
        };
        pid_t holder = fork();
        if (holder == 0) {
            testsupport::OwnProcessGroup();
            _exit(c.inOwnNamespace ? testsupport::InNewPidNamespace(hold) : hold());
        }
        close(said[1]);
        close(go[0]);
        char got = 0;
        if (read(said[0], &got, 1) != 1 && c.inOwnNamespace)
            GTEST_SKIP() << testsupport::kNoPidNamespaceWhy;
        ASSERT_EQ(got, 'c');
        int status = 0;
        if (c.signal != 0) {
            kill(holder, c.signal);
            ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
        }
        EXPECT_EQ(obj.Claim(0), !c.claimStands);
        if (c.claimStands) {
            EXPECT_NE(obj.Owner(0), 0);  // the holder's id, as its namespace numbers it
            if (!c.inOwnNamespace)
                EXPECT_EQ(obj.Owner(0), holder);
        }
        if (c.signal == SIGSTOP)
            kill(holder, SIGCONT);
        if (c.signal != SIGKILL) {
            ASSERT_EQ(write(go[1], "g", 1), 1);
            ASSERT_EQ(waitpid(holder, &status, 0), holder);
        }
        // The holder is gone: the claim is free.
        EXPECT_TRUE(obj.Claim(0));
        EXPECT_EQ(obj.Owner(0), getpid());
        close(said[0]);
        close(go[1]);
    }
}

// The other way round: a process in its own pid namespace cannot take the
// claim of one outside it, whose id it cannot see.
TEST(SharedObject, AProcessInAPidNamespaceOfItsOwnCannotTakeAClaimFromOutside)
{
    const std::string name = Unique("Outside");
    SharedObject obj(name, 361);
    ASSERT_TRUE(obj.Claim(0));
    const int rc = testsupport::InNewPidNamespace([&] {
        SharedObject other(name, 361);
        return getpid() == 1 && !other.Claim(0) && !other.Release(0) ? 0 : 1;
    });
    if (rc == testsupport::kNoPidNamespace)
        GTEST_SKIP() << testsupport::kNoPidNamespaceWhy;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(obj.Owner(0), getpid());
}

TEST(SharedObject, RecordIsSharedUnderTheLock)
{
    const std::string name = Unique("Record");
    SharedObject obj(name, 8);
    uint8_t* rec = nullptr;
    obj.LockRecord(&rec);
    ASSERT_NE(rec, nullptr);
    std::memcpy(rec, "ABCDEFGH", 8);
    obj.UnlockRecord(&rec);
    EXPECT_EQ(rec, nullptr);
    int rc = InChild([&] {
        SharedObject other(name, 8);
        uint8_t* r = nullptr;
        other.LockRecord(&r);
        bool same = std::memcmp(r, "ABCDEFGH", 8) == 0;
        other.UnlockRecord(&r);
        return same ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(CodeOf([&] { SharedObject wrong(name, 9); }), -3);
}

}  // namespace trv::dev
