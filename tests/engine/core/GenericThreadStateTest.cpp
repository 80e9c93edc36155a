/*
 * Checks the state word of a never-started GenericThread: SetState(mask, value) stores bits and
 * reports changes to listeners, which filter by a bit mask and are registered by callback and
 * data. Bits in value but not in mask are set, bits in mask but not in value are cleared, and bits
 * in both keep their value but are still reported. Pulse bits are reported without being kept.
 * Record and RecordOther append each report to a vector, and the tables compare stored and
 * reported values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GenericThread.h"
#include "engine/testing/ManualGuiDispatcher.h"

namespace trv {
namespace {

struct Report {
    std::string name;
    uint64_t changed;
    uint64_t state;
};

void Record(void* data, const std::string& name, uint64_t changed, uint64_t state)
{
    static_cast<std::vector<Report>*>(data)->push_back({name, changed, state});
}

// A distinct function address, so it registers as its own listener next to Record.
void RecordOther(void* data, const std::string& name, uint64_t changed, uint64_t state)
{
    Record(data, name, changed, state);
}

class StateWordTest : public ::testing::Test {
protected:
    ManualGuiDispatcher gui;
    // Never started: the state word works without a running body, and the
    // test thread is the GUI thread, so listeners run inline.
    GenericThread thread{"Grab", GenericThreadParams{}, true, &gui};
    std::vector<Report> reports;
};

struct Row {
    const char* what;
    uint64_t pulseMask;
    uint64_t before;  // set through a plain SetState before the pulse mask is applied
    uint64_t mask;
    uint64_t value;
    uint64_t after;
    uint64_t changed;  // 0: no report
    uint64_t reported;
};

TEST_F(StateWordTest, TruthTablePerBit)
{
    // Worked row "other bits": 0x30 with mask 0x01 and value 0x03 sets bit 1 and keeps bit 0
    // clear, giving 0x32, yet reports 0x03 as changed.
    const Row rows[] = {
        {"mask 0 value 0 keeps a clear bit, silent", 0, 0, 0, 0, 0, 0, 0},
        {"mask 0 value 0 keeps a set bit, silent", 0, 1, 0, 0, 1, 0, 0},
        {"mask 0 value 1 sets a clear bit", 0, 0, 0, 1, 1, 1, 1},
        {"mask 0 value 1 on a set bit is silent", 0, 1, 0, 1, 1, 0, 0},
        {"mask 1 value 0 clears a set bit", 0, 1, 1, 0, 0, 1, 0},
        {"mask 1 value 0 on a clear bit is silent", 0, 0, 1, 0, 0, 0, 0},
        {"mask 1 value 1 keeps a clear bit but reports it", 0, 0, 1, 1, 0, 1, 0},
        {"mask 1 value 1 keeps a set bit and reports it", 0, 1, 1, 1, 1, 1, 1},
        {"pulse with mask 0 is reported set, never stored", 0x80000000, 0, 0, 0x80000000, 0, 0x80000000, 0x80000000},
        {"pulse with mask 1 value 1 is reported set", 0x80000000, 0, 0x80000000, 0x80000000, 0, 0x80000000, 0x80000000},
        {"pulse with mask 1 value 0 is silent", 0x80000000, 0, 0x80000000, 0, 0, 0, 0},
        {"a stored bit that becomes a pulse falls once", 4, 4, 0, 0, 0, 4, 4},
        {"other bits are untouched", 0, 0x30, 0x01, 0x03, 0x32, 0x03, 0x32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh thread per row, so listeners and pulse masks do not carry over.
        GenericThread t("Grab", GenericThreadParams{}, true, &gui);
        std::vector<Report> got;
        // Stored before the listener is added, so this setup change is never reported.
        t.SetState(0, row.before);
        t.AddStateListener(&Record, &got, ~uint64_t{0});
        // Applied after before, so a stored bit can turn into a pulse in the row with pulse mask
        // 4.
        t.SetPulseMask(row.pulseMask);
        t.SetState(row.mask, row.value);
        EXPECT_EQ(t.State(), row.after);
        if (row.changed == 0) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].name, "Grab");
            EXPECT_EQ(got[0].changed, row.changed);
            EXPECT_EQ(got[0].state, row.reported);
        }
    }
}

TEST_F(StateWordTest, PulseIsReportedOncePerCall)
{
    thread.SetPulseMask(0x80000000);
    thread.AddStateListener(&Record, &reports, ~uint64_t{0});
    thread.SetState(0, 0x80000000);
    // Each call carrying the pulse bit reports it again, while the stored word stays 0; the third
    // call changes nothing and stays silent.
    thread.SetState(0, 0x80000000);
    thread.SetState(0, 0);
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& r : reports) {
        EXPECT_EQ(r.changed, 0x80000000u);
        EXPECT_EQ(r.state, 0x80000000u);
    }
    EXPECT_EQ(thread.State(), 0u);
}

TEST_F(StateWordTest, ListenersFilterByMaskAndKeepRegistrationOrder)
{
    std::vector<Report> second;
    thread.AddStateListener(&Record, &reports, 0x1);
    // Registered again with the same callback and data, so it is ignored and the 0x1 mask of the
    // first registration stays.
    thread.AddStateListener(&Record, &reports, 0xFF);  // same callback and data: ignored
    thread.AddStateListener(&RecordOther, &second, 0x2);
    thread.SetState(0, 0x1);
    thread.SetState(0, 0x2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].changed, 0x1u);
    ASSERT_EQ(second.size(), 1u);
    // The second listener sees only bit 0x2, with the whole word 0x3 as its state.
    EXPECT_EQ(second[0].state, 0x3u);

    thread.RemoveStateListener(&Record, &reports);
    // After removal, clearing bit 0 reaches no listener.
    thread.SetState(0x1, 0);
    EXPECT_EQ(reports.size(), 1u);
}

struct SelfRemover {
    GenericThread* thread;
    std::vector<Report>* other;
    int calls = 0;
};

void RemoveOther(void* data, const std::string&, uint64_t, uint64_t)
{
    auto* self = static_cast<SelfRemover*>(data);
    ++self->calls;
    // Removes the Record listener while a notification is in progress.
    self->thread->RemoveStateListener(&Record, self->other);
}

TEST_F(StateWordTest, ListenerRemovedDuringNotificationIsNotCalled)
{
    SelfRemover remover{&thread, &reports};
    // Registered first, so it runs before Record, which it removes before Record is called.
    thread.AddStateListener(&RemoveOther, &remover, ~uint64_t{0});
    thread.AddStateListener(&Record, &reports, ~uint64_t{0});
    thread.SetState(0, 1);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace trv
