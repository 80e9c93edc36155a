#include "filter/trace/DebugTrace.h"

#include "TraceTestNames.h"
#include "filter/trace/TraceRecord.h"
#include "filter/trace/TraceViewer.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"

#include <fcntl.h>
#include <semaphore.h>

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
}  // namespace trv::filter
