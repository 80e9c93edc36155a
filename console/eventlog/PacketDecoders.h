#pragma once
#include <cstdint>
#include <string>

#include "engine/records/LinkEventRecord.h"

namespace trv::console {

// Decoders of the details pane: each turns one record's data bytes D0, D1, ...
// into text with CR LF line ends. None fails: every bit pattern has a name.
// Data-length driven lists stop at the record's valid data bytes.

// Packet header by card: InfoFrame header (HDMI/DVI card), HB0-HB3
// (DisplayPort card) or "not supported".
std::string DecodePacketHeader(const LinkEventRecord& record, uint8_t deviceType, bool withChecksum);
std::string DecodeInfoFrameHeader(const LinkEventRecord& record, bool withChecksum);
std::string DecodeDpHeader(const LinkEventRecord& record);

// InfoFrame and packet contents (CTA-861 / HDMI layouts, PB1 = D4).
std::string DecodeAviInfoFrame(const LinkEventRecord& record);
std::string DecodeSpdInfoFrame(const LinkEventRecord& record);
std::string DecodeAudioInfoFrame(const LinkEventRecord& record);
std::string DecodeMpegInfoFrame(const LinkEventRecord& record);
std::string DecodeAcpPacket(const LinkEventRecord& record);
std::string DecodeVendorInfoFrame(const LinkEventRecord& record);

// Status events and DisplayPort packets. The video status gives the time the
// change really happened, in the window's time format.
std::string DecodeVideoStatus(const LinkEventRecord& record, uint8_t deviceType, bool humanTime);
std::string DecodeAudioChannelStatus(const LinkEventRecord& record);
std::string DecodePayloadBytes(const LinkEventRecord& record);
std::string DecodeVbId(const LinkEventRecord& record);
std::string DecodeMsa(const LinkEventRecord& record);

// The whole details text of event `index` (counted from 0).
std::string EventDetailsText(int index, const LinkEventRecord& record, uint8_t deviceType, bool humanTime);

}  // namespace trv::console
