// The details text of one event: a line header, the pieces of its code, an end line.
#include <initializer_list>

#include "console/eventlog/EventText.h"
#include "console/eventlog/PacketDecoders.h"

namespace trv::console {
namespace {

// A packet with a title, its header and its contents.
std::string Packet(std::initializer_list<std::string> pieces)
{
    std::string out;
    for (const std::string& piece : pieces)
        out += piece + "\r\n";
    return out;
}

std::string EventPieces(const LinkEventRecord& r, uint8_t deviceType, bool humanTime)
{
    const uint8_t* d = r.data.data();
    switch (r.code) {
        case EVENT_ACP:
            return Packet({"ACP (Audio Content Protection Packet)", "", DecodePacketHeader(r, deviceType, false),
                           DecodeAcpPacket(r)});
        case EVENT_AVMUTE:
            return Packet({"AVMUTE (Audio Video Mute)", "", "-- Contents --",
                           std::string("Status = ") + (d[0] ? "1 (Muted)\r\n" : "0 (Un-muted)\r\n")});
        case EVENT_AUDIO_STATUS:
            // Muted when the flag is 0, as the event list shows it.
            return Packet({"Audio Status", "",
                           FormatC("\r\n-- Contents --\r\nSampling rate = %u Hz\r\nChannel count = %d\r\n"
                                   "Sample Size   = %d\r\n%s\r\n",
                                   DataU32(r, 4), d[1], d[2], d[0] == 0 ? "Muted" : "Un-muted")});
        case EVENT_VIDEO_STATUS:
            return Packet({"Video Status", "", DecodeVideoStatus(r, deviceType, humanTime)});
        case EVENT_NO_AVI:
            return Packet({"No AVI InfoFrame was received for at least 2 consecutive fields"});
        case EVENT_SYNC_STATUS:
            return Packet({"Sync Status", "",
                           FormatC("\r\n-- Contents --\r\n%s\r\n", (d[0] & 1) ? "DE Detected" : "DE Not detected")});
        case EVENT_CABLE_STATUS:
            return Packet(
                {"Cable Status", "",
                 FormatC("\r\n-- Contents --\r\nCable         = %s\r\n", (d[0] & 1) ? "Plugged" : "Unplugged")});
        case EVENT_AVI_INFOFRAME:
            return Packet({"AVI (Auxiliary Video InfoFrame)", "", DecodePacketHeader(r, deviceType, true),
                           DecodeAviInfoFrame(r)});
        case EVENT_SPD_INFOFRAME:
            return Packet({"SPD (Source Product Description)", "", DecodePacketHeader(r, deviceType, true),
                           DecodeSpdInfoFrame(r)});
        case EVENT_AUDIO_INFOFRAME:
            return Packet(
                {"Audio (Audio InfoFrame)", "", DecodePacketHeader(r, deviceType, true), DecodeAudioInfoFrame(r)});
        case EVENT_MPEG_INFOFRAME:
            return Packet(
                {"MPEG (MPEG InfoFrame)", "", DecodePacketHeader(r, deviceType, true), DecodeMpegInfoFrame(r)});
        case EVENT_VENDOR_INFOFRAME:
            return Packet(
                {"Vendor Specific InfoFrame", "", DecodePacketHeader(r, deviceType, true), DecodeVendorInfoFrame(r)});
        case EVENT_ACS:
            return Packet({"ACS (Audio Channel Status)", "", DecodeAudioChannelStatus(r)});
        case EVENT_DP_EXTENSION_PACKET:
            return Packet({"Extension Packet", "", DecodePacketHeader(r, deviceType, true), DecodePayloadBytes(r)});
        case EVENT_VBID:
            return Packet({"Vertical Blanking ID", "", DecodeVbId(r)});
        case EVENT_MSA:
            return Packet({"Main Stream Attributs", "", DecodeMsa(r)});
        default:
            return Packet({FormatC("Unknown (Code 0x%.2x)\r\n", r.code)});
    }
}

}  // namespace

std::string EventDetailsText(int index, const LinkEventRecord& r, uint8_t deviceType, bool humanTime)
{
    return FormatC("Line #%d - %.2fms\r\n\r\n", index + 1,
                   static_cast<double>(r.timestamp) * LinkEventRecord::kTickMs) +
           EventPieces(r, deviceType, humanTime) + "-- End of details --\r\n";
}

}  // namespace trv::console
