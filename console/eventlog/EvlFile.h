#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/eventlog/CaptureIdentity.h"
#include "console/eventlog/EventCodes.h"
#include "console/eventlog/EventLogEngine.h"
#include "console/eventlog/EventLogStreams.h"
#include "engine/core/UiPrompts.h"

namespace trv::console {

// EVL1 event-log file: a 53-byte header, then EventCount records of 75 bytes,
// all little-endian:
//   0 "EVL1"  4 HeaderSize u16  6 RecordSize u32  10 EventCount u32
//   14 SaveDate u32 (year << 16 | month << 8 | day)  18 SaveTime u16 (hour << 8 | minute)
//   20 console, 23 API, 26 FPGA, 29 firmware version (3 bytes each)
//   32 DeviceType  33 Serial (20 bytes)
inline constexpr size_t kEvlHeaderSize = 53;
inline constexpr size_t kEvlRecordSize = LinkEventRecord::kRecordSize;

struct EventLogFileHeader {
    uint16_t HeaderSize = kEvlHeaderSize;
    uint32_t RecordSize = kEvlRecordSize;
    uint32_t EventCount = 0;
    uint32_t SaveDate = 0;
    uint16_t SaveTime = 0;
    CaptureIdentity Identity;
};

void EncodeEvlHeader(const EventLogFileHeader& header, uint8_t* out);
// The header fields after the magic (which the caller checked).
EventLogFileHeader DecodeEvlHeader(const uint8_t* in);

// Local time of a save.
struct SaveClock {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    static SaveClock Now();
    // "2025-03-01 14:05:09", the header line of the exports.
    std::string Text() const;
};

// Reads and checks an EVL1 header against the file's size. None, with the
// file rewound, when the file is not an EVL1 file; throws EventLogError
// "Invalid Event-Log file (EVL)" when its sizes do not match the file.
std::optional<EventLogFileHeader> ReadEvlHeader(EventLogInput& in);
// Appends `count` records to the engine's list; a short read throws after the
// records read so far were appended.
void ReadEvlRecords(EventLogInput& in, uint32_t count, EventLogEngine& engine);

// Writers: each writes the whole file and throws EventLogError on a short write.
// EVL1 keeps every event byte for byte, whatever the filters.
void WriteEvlFile(EventLogEngine& engine, const CaptureIdentity& identity, const SaveClock& clock, EventLogOutput& out);
// The exports ask whether to apply the filters; timestamps in the given format.
struct ExportOptions {
    CaptureIdentity identity;
    SaveClock clock;
    bool humanTime = false;
    EventFilters filters;
};
void ExportText(EventLogEngine& engine, const ExportOptions& options, UiPrompts& prompts, EventLogOutput& out);
void ExportCsv(EventLogEngine& engine, const ExportOptions& options, UiPrompts& prompts, EventLogOutput& out);

// The writer and final name a save uses, from the name given in the save
// dialog and its filter index (1 any file, 2 event logs, 3 CSV, 4 text).
enum class EventLogFormat { Evl, Text, Csv };
struct SaveTarget {
    std::string path;
    EventLogFormat format = EventLogFormat::Evl;
};
SaveTarget ChooseSaveTarget(const std::string& path, int filterIndex);

}  // namespace trv::console
