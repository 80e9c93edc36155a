#include "console/eventlog/EvlFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "console/eventlog/EventText.h"
#include "engine/records/ByteOrder.h"

namespace trv::console {
namespace {

constexpr char kMagic[4] = {'E', 'V', 'L', '1'};
constexpr size_t kRecordsPerRead = 256;

// Collects small writes into larger ones; a short write raises `failure`.
class BufferedOutput {
public:
    BufferedOutput(EventLogOutput& out, const char* failure) : out_(out), failure_(failure) {}

    void Append(const std::string& text)
    {
        buffer_ += text;
        if (buffer_.size() >= 64 * 1024)
            Flush();
    }
    void Append(const uint8_t* data, size_t size)
    {
        buffer_.append(reinterpret_cast<const char*>(data), size);
        if (buffer_.size() >= 64 * 1024)
            Flush();
    }
    void Flush()
    {
        if (!buffer_.empty() && out_.Write(buffer_.data(), buffer_.size()) != buffer_.size())
            throw EventLogError(failure_);
        buffer_.clear();
    }

private:
    EventLogOutput& out_;
    const char* failure_;
    std::string buffer_;
};

void PutVersion(uint8_t* out, const Version3& v)
{
    std::copy(v.begin(), v.end(), out);
}

Version3 GetVersion(const uint8_t* in)
{
    return {in[0], in[1], in[2]};
}

std::string ExportHeader(const ExportOptions& o)
{
    const CaptureIdentity& id = o.identity;
    const auto v = [](const Version3& x, int i) { return VersionByte(x[static_cast<size_t>(i)]); };
    return FormatC(
        "File Saved %s\r\nTRV04 Console Version %d.%d.%d\r\nTRV04 API Version %d.%d.%d\r\n"
        "TRV-04 FPGA Version %d.%d.%d\r\nTRV-04 Firmware Version %d.%d.%d\r\nTRV-04 Device type %d\r\n"
        "TRV-04 Serial %s\r\n",
        o.clock.Text().c_str(), v(id.ConsoleVersion, 0), v(id.ConsoleVersion, 1), v(id.ConsoleVersion, 2),
        v(id.ApiVersion, 0), v(id.ApiVersion, 1), v(id.ApiVersion, 2), v(id.FpgaVersion, 0), v(id.FpgaVersion, 1),
        v(id.FpgaVersion, 2), v(id.FirmwareVersion, 0), v(id.FirmwareVersion, 1), v(id.FirmwareVersion, 2),
        VersionByte(id.DeviceType), id.SerialText().c_str());
}

// Writes the header text (and a column line), asks about the filters, then one
// line per event that is exported.
template <typename Line>
void Export(EventLogEngine& engine, const ExportOptions& o, UiPrompts& prompts, EventLogOutput& out,
            const char* columns, Line line)
{
    const int n = engine.GetEventCount();
    BufferedOutput text(out, "Failed to write event data");
    text.Append(ExportHeader(o) + columns);
    text.Flush();
    const bool useFilters = prompts.AskYesNo(PromptIcon::Question, "Use currently selected filters?");
    const EventFilters all;
    const EventFilters& filters = useFilters ? o.filters : all;
    for (int i = 0; i < n; ++i) {
        const LinkEventRecord r = engine.GetEvent(i);
        if (!filters.Shows(r.code))
            continue;
        text.Append(line(i, r, FormatTimestamp(r.timestamp, o.humanTime)));
    }
    text.Flush();
}

std::string LowerExtension(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

}  // namespace

void EncodeEvlHeader(const EventLogFileHeader& h, uint8_t* out)
{
    std::memcpy(out, kMagic, 4);
    StoreLE16(out + 4, h.HeaderSize);
    StoreLE32(out + 6, h.RecordSize);
    StoreLE32(out + 10, h.EventCount);
    StoreLE32(out + 14, h.SaveDate);
    StoreLE16(out + 18, h.SaveTime);
    PutVersion(out + 20, h.Identity.ConsoleVersion);
    PutVersion(out + 23, h.Identity.ApiVersion);
    PutVersion(out + 26, h.Identity.FpgaVersion);
    PutVersion(out + 29, h.Identity.FirmwareVersion);
    out[32] = h.Identity.DeviceType;
    std::copy(h.Identity.Serial.begin(), h.Identity.Serial.end(), out + 33);
}

EventLogFileHeader DecodeEvlHeader(const uint8_t* in)
{
    EventLogFileHeader h;
    h.HeaderSize = LoadLE16(in + 4);
    h.RecordSize = LoadLE32(in + 6);
    h.EventCount = LoadLE32(in + 10);
    h.SaveDate = LoadLE32(in + 14);
    h.SaveTime = LoadLE16(in + 18);
    h.Identity.ConsoleVersion = GetVersion(in + 20);
    h.Identity.ApiVersion = GetVersion(in + 23);
    h.Identity.FpgaVersion = GetVersion(in + 26);
    h.Identity.FirmwareVersion = GetVersion(in + 29);
    h.Identity.DeviceType = in[32];
    std::copy(in + 33, in + 53, h.Identity.Serial.begin());
    return h;
}

SaveClock SaveClock::Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string SaveClock::Text() const
{
    return FormatC("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

std::optional<EventLogFileHeader> ReadEvlHeader(EventLogInput& in)
{
    const uint64_t size = in.Size();
    uint8_t bytes[kEvlHeaderSize];
    if (in.Read(bytes, sizeof bytes) < sizeof bytes || std::memcmp(bytes, kMagic, 4) != 0) {
        in.Rewind();
        return std::nullopt;
    }
    EventLogFileHeader h = DecodeEvlHeader(bytes);
    // In 64 bits, so that no count can wrap around to the file's size.
    const uint64_t expected = uint64_t{h.EventCount} * kEvlRecordSize + kEvlHeaderSize;
    if (h.HeaderSize != kEvlHeaderSize || h.RecordSize != kEvlRecordSize || expected != size)
        throw EventLogError("Invalid Event-Log file (EVL)");
    return h;
}

void ReadEvlRecords(EventLogInput& in, uint32_t count, EventLogEngine& engine)
{
    std::vector<uint8_t> buffer(kRecordsPerRead * kEvlRecordSize);
    uint32_t done = 0;
    while (done < count) {
        const size_t want = std::min<size_t>(count - done, kRecordsPerRead);
        const size_t got = in.Read(buffer.data(), want * kEvlRecordSize) / kEvlRecordSize;
        for (size_t i = 0; i < got; ++i) {
            LinkEventRecord* record = engine.AllocEvent();
            if (!record)
                throw std::bad_alloc();
            *record = LinkEventRecord::Read(&buffer[i * kEvlRecordSize]);
            engine.AddEvent(record);
        }
        done += static_cast<uint32_t>(got);
        if (got < want)
            throw EventLogError("Unexpected end of file - File loaded partially!");
    }
}

void WriteEvlFile(EventLogEngine& engine, const CaptureIdentity& identity, const SaveClock& clock, EventLogOutput& out)
{
    const int n = engine.GetEventCount();
    EventLogFileHeader h;
    h.EventCount = static_cast<uint32_t>(n);
    h.SaveDate = static_cast<uint32_t>(clock.year << 16 | clock.month << 8 | clock.day);
    h.SaveTime = static_cast<uint16_t>(clock.hour << 8 | clock.minute);
    h.Identity = identity;
    uint8_t header[kEvlHeaderSize];
    EncodeEvlHeader(h, header);
    if (out.Write(header, sizeof header) != sizeof header)
        throw EventLogError("Failed to write file header");
    BufferedOutput records(out, "Failed to write event data");
    uint8_t bytes[kEvlRecordSize];
    for (int i = 0; i < n; ++i) {
        engine.GetEvent(i).Write(bytes);
        records.Append(bytes, sizeof bytes);
    }
    records.Flush();
}

void ExportText(EventLogEngine& engine, const ExportOptions& options, UiPrompts& prompts, EventLogOutput& out)
{
    Export(engine, options, prompts, out, "", [](int i, const LinkEventRecord& r, const std::string& time) {
        return FormatC("%7d - %12s - ", i + 1, time.c_str()) + EventTextTag(r.code) + " - " + RecordHexBytes(r) +
               "\r\n";
    });
}

void ExportCsv(EventLogEngine& engine, const ExportOptions& options, UiPrompts& prompts, EventLogOutput& out)
{
    Export(engine, options, prompts, out, "Line,Timestamp,Type,Data\r\n",
           [](int i, const LinkEventRecord& r, const std::string& time) {
               return FormatC("%d,", i + 1) + time + "," + EventCsvTag(r.code) + "," + RecordHexBytes(r) + "\r\n";
           });
}

SaveTarget ChooseSaveTarget(const std::string& path, int filterIndex)
{
    const std::string ext = LowerExtension(path);
    switch (filterIndex) {
        case 2:
            return {ext == ".evl" ? path : path + ".EVL", EventLogFormat::Evl};
        case 3:
            return {ext == ".csv" ? path : path + ".CSV", EventLogFormat::Csv};
        case 4:
            return {ext == ".txt" ? path : path + ".TXT", EventLogFormat::Text};
        default:
            break;
    }
    if (ext == ".txt")
        return {path, EventLogFormat::Text};
    if (ext == ".csv")
        return {path, EventLogFormat::Csv};
    return {path.substr(0, path.size() - ext.size()) + ".evl", EventLogFormat::Evl};
}

}  // namespace trv::console
