#include "device/core/AsyncProcessThread.h"
#include "device/core/EException.h"
#include "tests/support/SafetyNet.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <chrono>

namespace trv::dev {

TEST(AsyncProcessThread, RunsEachTriggeredRequestAndSignalsDone)
{
    int calls = 0;
    AsyncProcessThread thread([&](AsyncRequest& r) {
        ++calls;
        r.result = static_cast<int32_t>(r.text.size()) + r.length;
    });
    thread.Start();
    for (int i = 1; i <= 3; ++i) {
        AsyncRequest* r = thread.Request();
        r->text = std::string(static_cast<std::size_t>(i), 'x');
        r->length = i + 1;
        thread.Trigger();
        ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
        EXPECT_EQ(r->result, 2 * i + 1);
    }
    EXPECT_EQ(calls, 3);
}

TEST(AsyncProcessThread, ARaisingRequestReportsItsCodeAndTheThreadGoesOn)
{
    bool raise = true;
    AsyncProcessThread thread([&](AsyncRequest& r) {
        if (raise)
            throw EException(ERR_FIRMWARE_UPDATE_TIMEOUT);
        r.result = 0;
    });
    thread.Start();
    thread.Trigger();
    ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
    EXPECT_EQ(thread.Request()->result, ERR_FIRMWARE_UPDATE_TIMEOUT);
    raise = false;
    thread.Trigger();
    ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
    EXPECT_EQ(thread.Request()->result, 0);
}

TEST(AsyncProcessThread, DestroyingAnIdleThreadReturnsWithinOneWaitSlice)
{
    auto begin = std::chrono::steady_clock::now();
    {
        AsyncProcessThread thread([](AsyncRequest&) {});
        thread.Start();
    }
    {
        AsyncProcessThread neverStarted([](AsyncRequest&) {});
    }
    auto took = std::chrono::steady_clock::now() - begin;
    // Loose bound: the wait slice is the promise, an interrupted wait the practice.
    EXPECT_LT(took, std::chrono::milliseconds(AsyncProcessThread::kWaitSliceMs * 4));
}

}  // namespace trv::dev
