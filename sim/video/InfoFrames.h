#pragma once
#include <cstdint>
#include <vector>

#include "sim/video/LinkSource.h"

namespace sim {

// The packets the card processor captures from a source, as it hands them
// out: InfoFrame header (type, version, length), checksum, payload, padded
// with zeros to the processor's packet length. Every InfoFrame's bytes sum to
// 0 modulo 256 over header, checksum and payload.
std::vector<uint8_t> AviInfoFrame(const LinkSource& source);     // 17 bytes
std::vector<uint8_t> SpdInfoFrame(const LinkSource& source);     // 29 bytes
std::vector<uint8_t> AudioInfoFrame(const LinkSource& source);   // 14 bytes
std::vector<uint8_t> MpegInfoFrame(const LinkSource& source);    // 14 bytes
std::vector<uint8_t> VendorInfoFrame(const LinkSource& source);  // 32 bytes
// IEC 60958 consumer channel-status bytes 0 to 4.
std::vector<uint8_t> AudioChannelStatus(const LinkSource& source);

// Names of the source in its SPD InfoFrame.
inline constexpr char kSpdVendor[] = "BENCH";
inline constexpr char kSpdProduct[] = "Pattern source";

}  // namespace sim
