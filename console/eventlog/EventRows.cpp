#include "console/eventlog/EventRows.h"

#include "console/eventlog/EventCodes.h"
#include "console/eventlog/EventText.h"

namespace trv::console {
namespace {

constexpr const char* kColourFormats[4] = {"RGB", "YCbCr 4:2:2", "YCbCr 4:4:4", "???"};

std::string VideoStatusCell(const LinkEventRecord& r)
{
    const uint8_t* d = r.data.data();
    if (!(d[0] & 0x02))
        return "Invalid";
    return FormatC("%d x %d @ %.1f Hz%s, %s, %d bpc, Pixel clock %.2f MHz", DataU16(r, 8), DataU16(r, 10),
                   DataU16(r, 2) * 0.1, (d[1] & 0x80) ? " Interlaced" : "", kColourFormats[d[1] & 3],
                   ((d[1] >> 2) & 3) * 2 + 6, DataU32(r, 4) * 0.001);
}

std::string VendorCell(const LinkEventRecord& r)
{
    const uint8_t* d = r.data.data();
    return FormatC("IEEE 0x%.2x%.2x%.2x ", d[6], d[5], d[4]) + HexBytes(d + 7, VendorPayloadLength(r));
}

}  // namespace

size_t VendorPayloadLength(const LinkEventRecord& record)
{
    const size_t declared = record.data[2] & 0x1F;
    const size_t valid = ValidDataLength(record);
    const size_t payload = declared > 3 ? declared - 3 : 0;
    const size_t held = valid > 7 ? valid - 7 : 0;
    return payload < held ? payload : held;
}

std::string EventDataCell(const LinkEventRecord& r, bool rawOnly)
{
    if (rawOnly)
        return RecordHexBytes(r);
    const uint8_t* d = r.data.data();
    switch (r.code) {
        case EVENT_AVMUTE:
            return FormatC("%d (%s)", d[0], d[0] ? "Muted" : "Un-muted");
        case EVENT_AUDIO_STATUS:
            return FormatC("%1.f kHz, %d bits, %d channels %s", DataU32(r, 4) * 0.001, d[2], d[1],
                           d[0] == 0 ? "- Muted" : "");
        case EVENT_VIDEO_STATUS:
            return VideoStatusCell(r);
        case EVENT_NO_AVI:
            return "No AVI InfoFrame was received for at least 2 consecutive fields";
        case EVENT_SYNC_STATUS:
            return d[0] ? "DE detected" : "DE Not detected";
        case EVENT_CABLE_STATUS:
            return FormatC("Cable is %s", d[0] ? "plugged" : "unplugged");
        case EVENT_VENDOR_INFOFRAME:
            return VendorCell(r);
        case EVENT_VBID:
            return FormatC("%s, %s, %s", (d[0] & 0x04) ? "Interlaced" : "Not Interlaced",
                           (d[0] & 0x08) ? "No Video Stream" : "Video Stream present",
                           (d[0] & 0x10) ? "Audio muted" : "Audio not muted");
        default:
            return RecordHexBytes(r);
    }
}

std::string EventRowText(int eventIndex, const std::string& timestamp, const LinkEventRecord& record, bool rawOnly)
{
    return FormatC("%i", eventIndex + 1) + "\r\n" + timestamp + "\r\n" + EventTypeText(record.code) + "\r\n" +
           EventDataCell(record, rawOnly);
}

}  // namespace trv::console
