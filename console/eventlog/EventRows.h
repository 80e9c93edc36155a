#pragma once
#include <cstdint>
#include <string>

#include "engine/records/LinkEventRecord.h"

namespace trv::console {

// The "Data" column of an event: the short decoded form where its code has
// one, else (and always with rawOnly) the hex bytes of its valid data.
std::string EventDataCell(const LinkEventRecord& record, bool rawOnly);

// The payload of a vendor-specific InfoFrame after its OUI: (D2 & 0x1F) - 3
// bytes from D7, cut at the record's valid data bytes. Returns the count.
size_t VendorPayloadLength(const LinkEventRecord& record);

// The cells of one grid row (Line, Timestamp, Type, Data) joined by CR LF.
std::string EventRowText(int eventIndex, const std::string& timestamp, const LinkEventRecord& record, bool rawOnly);

}  // namespace trv::console
