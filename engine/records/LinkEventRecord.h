#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace trv {

// Link event codes (bits 24-31 of an event header).
enum : uint8_t {
    EVENT_ACP = 4,
    EVENT_AVMUTE = 65,
    EVENT_AUDIO_STATUS = 66,
    EVENT_VIDEO_STATUS = 67,
    EVENT_TIMESTAMP_ROLLOVER = 68,  // the 18-bit card time wrapped; carries no event
    EVENT_NO_AVI = 69,
    EVENT_SYNC_STATUS = 70,
    EVENT_CABLE_STATUS = 71,
    EVENT_AVI_INFOFRAME = 130,
    EVENT_SPD_INFOFRAME = 131,
    EVENT_AUDIO_INFOFRAME = 132,
    EVENT_MPEG_INFOFRAME = 133,
    EVENT_VENDOR_INFOFRAME = 134,
    EVENT_ACS = 241,
    EVENT_DP_EXTENSION_PACKET = 242,
    EVENT_VBID = 243,
    EVENT_MSA = 244,
};

// One link event as the engine keeps it and as an event-log file stores it.
// The record form is 75 bytes, little-endian, no gaps:
//   0  data length (bytes of data that are valid)
//   1  event code (EVENT_*)
//   2  time stamp, uint64, in card ticks of 0.256 ms from the capture's first event
//   10 data (65 bytes; those past the data length are undefined)
struct LinkEventRecord {
    static constexpr std::size_t kRecordSize = 75;
    static constexpr std::size_t kDataSize = 65;
    static constexpr double kTickMs = 0.256;

    uint8_t dataLength = 0;
    uint8_t code = 0;
    uint64_t timestamp = 0;
    std::array<uint8_t, kDataSize> data{};

    // Field by field into or out of the 75-byte record form.
    void Write(uint8_t* out) const noexcept;
    static LinkEventRecord Read(const uint8_t* in) noexcept;

    friend bool operator==(const LinkEventRecord&, const LinkEventRecord&) = default;
};

}  // namespace trv
