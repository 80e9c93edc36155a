#pragma once
#include <cstdint>
#include <vector>

#include "sim/source/SourceSettings.h"

namespace sim {

constexpr uint8_t kEventRollover = 0x44;
constexpr uint8_t kEventCableStatus = 71;
constexpr uint8_t kEventAviInfoFrame = 130;

// The header word of an event: code in bits 24-31, length in bytes with the
// header in bits 18-23, the 18-bit time in bits 0-17.
uint32_t EventHeader(uint8_t code, uint32_t lengthBytes, uint64_t tick);
// The words of one event: header, then the data bytes little-endian, the
// last word zero-padded.
std::vector<uint32_t> EventWords(uint8_t code, const std::vector<uint8_t>& data, uint64_t tick);

// The words the card writes to its event FIFO for the events that happen
// after fromNs up to and including toNs, in time order, with a rollover event
// (0x44, length 4, time 0) whenever the 18-bit time wraps; at most maxWords
// words (the rest of the interval is not generated).
std::vector<uint32_t> LinkEventWords(const std::vector<LinkEventConfig>& events, int64_t tickNs, int64_t fromNs,
                                     int64_t toNs, size_t maxWords);

}  // namespace sim
