#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/records/LinkEventRecord.h"

namespace trv::console {

// printf-style formatting in the C locale, whatever locale the process set, so
// texts and files always show "0.3", never "0,3".
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A tick count (0.256 ms each) as milliseconds with one decimal, or with
// humanTime as minutes:seconds.microseconds ("1:16.800000").
std::string FormatTimestamp(uint64_t ticks, bool humanTime);

// Each byte as two lower-case hex digits and a blank.
std::string HexBytes(const uint8_t* data, size_t count);

// Bytes that came from the wire or a file (serial numbers, SPD names) as UTF-8.
std::string Latin1ToUtf8(const uint8_t* data, size_t count);

// The data bytes of a record that may be read as valid. The card sends at most
// 59, but a file can claim more than the record holds.
inline size_t ValidDataLength(const LinkEventRecord& record)
{
    return record.dataLength < LinkEventRecord::kDataSize ? record.dataLength : LinkEventRecord::kDataSize;
}

// HexBytes of a record's valid data bytes.
std::string RecordHexBytes(const LinkEventRecord& record);

// Little-endian values at data byte offset i (i + size <= 65).
uint16_t DataU16(const LinkEventRecord& record, size_t i);
uint32_t DataU32(const LinkEventRecord& record, size_t i);

}  // namespace trv::console
