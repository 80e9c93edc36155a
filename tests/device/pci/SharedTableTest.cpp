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

TEST(SharedObject, AClaimOfAProcessThatDiedIsTakenOver)
{
    const std::string name = Unique("Killed");
    SharedObject obj(name, 361);
    int rc = InChild([&] {
        SharedObject other(name, 361);
        if (!other.Claim(0))
            return 1;
        raise(SIGKILL);
        return 2;
    });
    EXPECT_EQ(rc, 128 + SIGKILL);
    EXPECT_NE(obj.Owner(0), 0);
    EXPECT_TRUE(obj.Claim(0));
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
