// Bytes as an event-log file: the EVL1 reader, then every record through the
// decoders of each card, the row cells and the exports. A file that loads is
// written back and must come out byte for byte (but for its save time). Bytes
// that are no EVL1 file are taken as bare records.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MemoryEventEngine.h"
#include "console/eventlog/EventRows.h"
#include "console/eventlog/EventText.h"
#include "console/eventlog/EvlFile.h"
#include "console/eventlog/PacketDecoders.h"
#include "engine/testing/RecordingUiPrompts.h"

using namespace trv;
using namespace trv::console;

namespace {

void DecodeAll(const LinkEventRecord& r, int index)
{
    for (const uint8_t deviceType : {2, 3, 4}) {
        for (const bool humanTime : {false, true}) {
            EventDetailsText(index, r, deviceType, humanTime);
            DecodeVideoStatus(r, deviceType, humanTime);
        }
        DecodePacketHeader(r, deviceType, true);
    }
    DecodeAviInfoFrame(r);
    DecodeSpdInfoFrame(r);
    DecodeAudioInfoFrame(r);
    DecodeMpegInfoFrame(r);
    DecodeAcpPacket(r);
    DecodeVendorInfoFrame(r);
    DecodeAudioChannelStatus(r);
    DecodePayloadBytes(r);
    DecodeVbId(r);
    DecodeMsa(r);
    for (const bool raw : {false, true})
        EventRowText(index, FormatTimestamp(r.timestamp, raw), r, raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryEventEngine engine;
    MemoryInput in(data, size);
    CaptureIdentity identity;
    std::optional<EventLogFileHeader> header;
    try {
        header = ReadEvlHeader(in);
    } catch (const EventLogError&) {
        return 0;
    }
    if (header) {
        identity = header->Identity;
        ReadEvlRecords(in, header->EventCount, engine);
    } else {
        for (size_t at = 0; at + kEvlRecordSize <= size && at < 64 * kEvlRecordSize; at += kEvlRecordSize)
            engine.Append(LinkEventRecord::Read(data + at));
    }

    const int n = engine.GetEventCount();
    for (int i = 0; i < n && i < 64; ++i)
        DecodeAll(engine.GetEvent(i), i);

    RecordingUiPrompts prompts;
    prompts.SetAnswer(size % 2 == 0);
    ExportOptions options{identity, SaveClock{}, size % 3 == 0, EventFilters{size % 5 == 0, true, size % 7 == 0}};
    MemoryOutput text, csv, evl;
    ExportText(engine, options, prompts, text);
    ExportCsv(engine, options, prompts, csv);
    WriteEvlFile(engine, identity, SaveClock{}, evl);

    if (header) {
        const std::string& bytes = evl.Bytes();
        if (bytes.size() != size || std::memcmp(bytes.data(), data, 14) != 0 ||
            std::memcmp(bytes.data() + 20, data + 20, size - 20) != 0)
            __builtin_trap();
    }
    return 0;
}
