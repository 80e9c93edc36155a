#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "ChildProcess.h"
#include "MemoryEventEngine.h"
#include "console/eventlog/EvlFile.h"
#include "engine/testing/RecordingUiPrompts.h"

namespace trv::console {
namespace {

namespace fs = std::filesystem;

CaptureIdentity TestIdentity()
{
    CaptureIdentity id;
    id.DeviceType = 3;
    id.ConsoleVersion = {2, 1, 0};
    id.ApiVersion = {2, 0, 9};
    id.FpgaVersion = {1, 4, 7};
    id.FirmwareVersion = {3, 2, 1};
    const std::string serial = "K0000101";
    std::copy(serial.begin(), serial.end(), id.Serial.begin());
    return id;
}

const SaveClock kClock{2025, 3, 1, 14, 5, 9};

// An EVL1 file made by hand, field by field: two events, the second a
// rollover with a data length beyond what it holds, both with stale bytes.
std::vector<uint8_t> HandMadeFile()
{
    std::vector<uint8_t> f = {'E',  'V',  'L',  '1',   // magic
                              0x35, 0x00,              // header size 53
                              0x4B, 0x00, 0x00, 0x00,  // record size 75
                              0x02, 0x00, 0x00, 0x00,  // two events
                              0x01, 0x03, 0xE9, 0x07,  // 2025-03-01
                              0x05, 0x0E,              // 14:05
                              2,    1,    0,           // console
                              2,    0,    9,           // API
                              1,    4,    7,           // FPGA
                              3,    2,    1,           // firmware
                              3,                       // device type
                              'K',  '0',  '0',  '0',  '0', '1', '0', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // AVMUTE, 1 data byte, time stamp 0x0102030405060708.
    const std::vector<uint8_t> first = {1, 65, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01};
    f.insert(f.end(), first.begin(), first.end());
    for (int i = 1; i < 65; ++i)
        f.push_back(static_cast<uint8_t>(0xA0 + i));
    const std::vector<uint8_t> second = {200, 68, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    f.insert(f.end(), second.begin(), second.end());
    for (int i = 0; i < 65; ++i)
        f.push_back(static_cast<uint8_t>(i));
    return f;
}

std::vector<LinkEventRecord> EventsOf(MemoryEventEngine& engine)
{
    std::vector<LinkEventRecord> out;
    for (int i = 0; i < engine.GetEventCount(); ++i)
        out.push_back(engine.GetEvent(i));
    return out;
}

TEST(EvlFile, HandMadeFileReadsAndWritesBackByteForByte)
{
    const std::vector<uint8_t> file = HandMadeFile();
    ASSERT_EQ(file.size(), 53u + 2 * 75);

    MemoryInput in(file.data(), file.size());
    const std::optional<EventLogFileHeader> header = ReadEvlHeader(in);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->EventCount, 2u);
    EXPECT_EQ(header->SaveDate, 0x07E90301u);
    EXPECT_EQ(header->SaveTime, 0x0E05);
    EXPECT_EQ(header->Identity, TestIdentity());

    MemoryEventEngine engine;
    ReadEvlRecords(in, header->EventCount, engine);
    const std::vector<LinkEventRecord> events = EventsOf(engine);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 65);
    EXPECT_EQ(events[0].timestamp, 0x0102030405060708u);
    EXPECT_EQ(events[0].data[64], 0xA0 + 64);  // stale bytes kept
    EXPECT_EQ(events[1].dataLength, 200);
    EXPECT_EQ(events[1].timestamp, UINT64_MAX);

    MemoryOutput out;
    WriteEvlFile(engine, header->Identity, kClock, out);
    EXPECT_EQ(out.Bytes(), std::string(file.begin(), file.end()));
}

TEST(EvlFile, EmptyLogIsJustTheHeader)
{
    MemoryEventEngine engine;
    MemoryOutput out;
    WriteEvlFile(engine, TestIdentity(), kClock, out);
    ASSERT_EQ(out.Bytes().size(), 53u);
    const std::vector<uint8_t> hand = HandMadeFile();
    std::string expected(hand.begin(), hand.begin() + 53);
    expected[10] = 0;  // no events
    EXPECT_EQ(out.Bytes(), expected);

    MemoryInput in(reinterpret_cast<const uint8_t*>(out.Bytes().data()), out.Bytes().size());
    const auto header = ReadEvlHeader(in);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->EventCount, 0u);
}

TEST(EvlFile, FilesThatAreNotEvl1OrDoNotMatchTheirSize)
{
    const std::vector<uint8_t> good = HandMadeFile();

    // Not EVL1 at all: no header, and the file is back at its start.
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[3] = '2';
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>(good.begin(), good.begin() + 52), wrongMagic, std::vector<uint8_t>{}}) {
        MemoryInput in(bytes.data(), bytes.size());
        EXPECT_FALSE(ReadEvlHeader(in));
        uint8_t first = 0;
        EXPECT_EQ(in.Read(&first, 1), bytes.empty() ? 0u : 1u);
        if (!bytes.empty()) {
            EXPECT_EQ(first, bytes[0]);
        }
    }

    // EVL1 whose fields do not fit the file.
    auto patched = [&](size_t at, std::vector<uint8_t> field) {
        std::vector<uint8_t> f = good;
        std::copy(field.begin(), field.end(), f.begin() + static_cast<long>(at));
        return f;
    };
    std::vector<uint8_t> appended = good;
    appended.push_back(0);
    const std::vector<std::vector<uint8_t>> invalid{
        appended,
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        patched(10, {0xFF, 0xFF, 0xFF, 0xFF}),  // a count that only wraps in 32 bits
        patched(10, {0x03, 0x00, 0x00, 0x00}),
        patched(4, {0x36, 0x00}),
        patched(6, {0x4C, 0x00, 0x00, 0x00}),
    };
    for (const auto& bytes : invalid) {
        MemoryInput in(bytes.data(), bytes.size());
        try {
            ReadEvlHeader(in);
            ADD_FAILURE() << "accepted a file of " << bytes.size() << " bytes";
        } catch (const EventLogError& e) {
            EXPECT_STREQ(e.what(), "Invalid Event-Log file (EVL)");
        }
    }
}

// A file that shrinks while it is read: its size says two records, one comes.
class ShrinkingInput final : public EventLogInput {
public:
    explicit ShrinkingInput(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), in_(bytes_.data(), 53 + 75) {}
    uint64_t Size() override { return bytes_.size(); }
    size_t Read(void* buffer, size_t size) override { return in_.Read(buffer, size); }
    void Rewind() override { in_.Rewind(); }

private:
    std::vector<uint8_t> bytes_;
    MemoryInput in_;
};

TEST(EvlFile, ShortReadKeepsTheRecordsReadBefore)
{
    ShrinkingInput in(HandMadeFile());
    const auto header = ReadEvlHeader(in);
    ASSERT_TRUE(header);
    MemoryEventEngine engine;
    try {
        ReadEvlRecords(in, header->EventCount, engine);
        ADD_FAILURE() << "no error";
    } catch (const EventLogError& e) {
        EXPECT_STREQ(e.what(), "Unexpected end of file - File loaded partially!");
    }
    EXPECT_EQ(engine.GetEventCount(), 1);
}

TEST(EvlFile, ShortWritesRaise)
{
    MemoryEventEngine engine;
    engine.Append(EVENT_AVMUTE, {1}, 0);
    const struct {
        size_t limit;
        const char* message;
    } cases[] = {{52, "Failed to write file header"}, {53 + 74, "Failed to write event data"}};
    for (const auto& c : cases) {
        MemoryOutput out(c.limit);
        try {
            WriteEvlFile(engine, TestIdentity(), kClock, out);
            ADD_FAILURE() << "no error";
        } catch (const EventLogError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    RecordingUiPrompts prompts;
    MemoryOutput out(10);
    EXPECT_THROW(ExportCsv(engine, {}, prompts, out), EventLogError);
    EXPECT_TRUE(prompts.Prompts().empty());  // no question after a failed header
}

class Exports : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.Append(EVENT_AVMUTE, {1}, 0);
        engine.Append(EVENT_TIMESTAMP_ROLLOVER, {}, 5);
        engine.Append(EVENT_AVI_INFOFRAME, {0x82, 0x02, 0x0D, 0x87}, 300000);
        engine.Append(0x99, {1, 2}, 300001);
        options.identity = TestIdentity();
        options.clock = kClock;
    }

    std::string Run(void (*writer)(EventLogEngine&, const ExportOptions&, UiPrompts&, EventLogOutput&), bool useFilters)
    {
        RecordingUiPrompts prompts;
        prompts.Script(RecordingUiPrompts::YesNoAnswer{useFilters});
        MemoryOutput out;
        writer(engine, options, prompts, out);
        EXPECT_EQ(prompts.UnexpectedPrompts(), 0);
        EXPECT_EQ(prompts.Prompts().at(0).text, "Use currently selected filters?");
        return out.Bytes();
    }

    MemoryEventEngine engine;
    ExportOptions options;
    const std::string header =
        "File Saved 2025-03-01 14:05:09\r\nTRV04 Console Version 2.1.0\r\nTRV04 API Version 2.0.9\r\n"
        "TRV-04 FPGA Version 1.4.7\r\nTRV-04 Firmware Version 3.2.1\r\nTRV-04 Device type 3\r\n"
        "TRV-04 Serial K0000101\r\n";
};

TEST_F(Exports, TextPadsLinesAndTimes)
{
    EXPECT_EQ(Run(ExportText, false), header +
                                          "      1 -          0.0 - AVMUTE   - 01 \r\n"
                                          "      3 -      76800.0 - AVI IF   - 82 02 0d 87 \r\n"
                                          "      4 -      76800.3 - ??? (0x99) - 01 02 \r\n");
    // With the filters as the window has them; time from previous never applies.
    options.filters.infoFrames = false;
    options.humanTime = true;
    EXPECT_EQ(Run(ExportText, true), header +
                                         "      1 -  0:00.000000 - AVMUTE   - 01 \r\n"
                                         "      4 -  1:16.800256 - ??? (0x99) - 01 02 \r\n");
}

TEST_F(Exports, CsvHasAColumnLine)
{
    options.filters = {false, false, false};
    EXPECT_EQ(Run(ExportCsv, false), header +
                                         "Line,Timestamp,Type,Data\r\n"
                                         "1,0.0,AVMUTE,01 \r\n"
                                         "3,76800.0,AVI IF,82 02 0d 87 \r\n"
                                         "4,76800.3,??? (0x99),01 02 \r\n");
    EXPECT_EQ(Run(ExportCsv, true), header + "Line,Timestamp,Type,Data\r\n");

    // Version bytes print signed; the serial stops at its first NUL.
    options.identity.FpgaVersion = {255, 255, 128};
    options.identity.Serial[3] = 0;
    const std::string text = Run(ExportCsv, true);
    EXPECT_NE(text.find("TRV-04 FPGA Version -1.-1.-128\r\n"), std::string::npos);
    EXPECT_NE(text.find("TRV-04 Serial K00\r\n"), std::string::npos);
}

TEST(EvlFile, SaveNames)
{
    const struct {
        const char* name;
        int filter;
        const char* path;
        EventLogFormat format;
    } cases[] = {
        {"/d/log.txt", 2, "/d/log.txt.EVL", EventLogFormat::Evl}, {"/d/log", 1, "/d/log.evl", EventLogFormat::Evl},
        {"/d/log.dat", 1, "/d/log.evl", EventLogFormat::Evl},     {"/d/log.EVL", 1, "/d/log.evl", EventLogFormat::Evl},
        {"/d/log.TXT", 1, "/d/log.TXT", EventLogFormat::Text},    {"/d/log.Csv", 1, "/d/log.Csv", EventLogFormat::Csv},
        {"/d.x/log", 1, "/d.x/log.evl", EventLogFormat::Evl},     {"/d/log.Evl", 2, "/d/log.Evl", EventLogFormat::Evl},
        {"/d/log.txt", 3, "/d/log.txt.CSV", EventLogFormat::Csv}, {"/d/log.csv", 3, "/d/log.csv", EventLogFormat::Csv},
        {"/d/log", 4, "/d/log.TXT", EventLogFormat::Text},        {"/d/log.txt", 4, "/d/log.txt", EventLogFormat::Text},
    };
    for (const auto& c : cases) {
        const SaveTarget t = ChooseSaveTarget(c.name, c.filter);
        EXPECT_EQ(t.path, c.path) << c.name << " " << c.filter;
        EXPECT_EQ(t.format, c.format) << c.name << " " << c.filter;
    }
}

class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(::testing::TempDir()) / ("evl_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = (folder / "log.evl").string();
        std::ofstream(target, std::ios::binary) << "old contents";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Contents() const
    {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t Files() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {})); }

    fs::path folder;
    std::string target;
};

TEST_F(SaveFolder, ReplacesTheFileOnlyOnCommit)
{
    MemoryEventEngine engine;
    engine.Append(EVENT_AVMUTE, {1}, 0);
    {
        auto file = ReplacingFile::Create(target);
        ASSERT_TRUE(file);
        WriteEvlFile(engine, TestIdentity(), kClock, *file);
        EXPECT_EQ(Contents(), "old contents");
        // Dropped without a commit: the new file goes, the old one stays.
    }
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(Files(), 1u);

    auto file = ReplacingFile::Create(target);
    WriteEvlFile(engine, TestIdentity(), kClock, *file);
    file->Commit();
    EXPECT_EQ(Contents().size(), 53u + 75);
    EXPECT_EQ(Files(), 1u);

    EXPECT_FALSE(ReplacingFile::Create((folder / "missing" / "log.evl").string()));
}

TEST_F(SaveFolder, WriteBeyondTheFileSizeLimitKeepsTheOldFile)
{
    // In a child whose files may not grow past 1000 bytes: the save fails
    // part way, as on a full disk.
    const int status = testsupport::InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        MemoryEventEngine engine;
        for (int i = 0; i < 100; ++i)
            engine.Append(EVENT_AVMUTE, {1}, static_cast<uint64_t>(i));
        auto file = ReplacingFile::Create(target);
        if (!file)
            return 3;
        try {
            WriteEvlFile(engine, TestIdentity(), kClock, *file);
            file->Commit();
        } catch (const EventLogError& e) {
            return std::string(e.what()) == "Failed to write event data" ? 0 : 4;
        }
        return 5;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(Files(), 1u);
}

}  // namespace
}  // namespace trv::console
