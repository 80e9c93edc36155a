#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/records/LinkEventRecord.h"

namespace trv::console {

// The filter check box an event code belongs to. Rollover events are never
// listed or exported, whatever the filters.
enum class EventGroup : uint8_t { InfoFrames, AvStatus, Generic, Never };

struct EventCodeRow {
    uint8_t code;
    const char* type;     // the grid's "Type" column
    EventGroup group;     // codes outside the table are Generic
    const char* textTag;  // 8 characters, text export
    const char* csvTag;   // CSV export
};

inline constexpr std::array<EventCodeRow, 17> kEventCodes{{
    {EVENT_ACP, "ACP", EventGroup::Generic, "ACP     ", "ACP"},
    {EVENT_AVMUTE, "AVMUTE", EventGroup::AvStatus, "AVMUTE  ", "AVMUTE"},
    {EVENT_AUDIO_STATUS, "Audio Status", EventGroup::AvStatus, "AUDIO ST", "AUDIO STATE"},
    {EVENT_VIDEO_STATUS, "Video Status", EventGroup::AvStatus, "VIDEO ST", "VIDEO STATE"},
    {EVENT_TIMESTAMP_ROLLOVER, "", EventGroup::Never, "", ""},
    {EVENT_NO_AVI, "No AVI IF", EventGroup::Generic, "NO AVI  ", "NO AVI"},
    {EVENT_SYNC_STATUS, "Sync Status", EventGroup::Generic, "SYNC ST ", "SYNC STATE"},
    {EVENT_CABLE_STATUS, "Cable Status", EventGroup::Generic, "CABLE ST", "CABLE STATE"},
    {EVENT_AVI_INFOFRAME, "AVI IF", EventGroup::InfoFrames, "AVI IF  ", "AVI IF"},
    {EVENT_SPD_INFOFRAME, "SPD IF", EventGroup::InfoFrames, "SPD IF  ", "SPD IF"},
    {EVENT_AUDIO_INFOFRAME, "AUDIO IF", EventGroup::InfoFrames, "AUDIO IF", "AUDIO IF"},
    {EVENT_MPEG_INFOFRAME, "MPEG IF", EventGroup::InfoFrames, "MPEG IF ", "MPEG IF"},
    {EVENT_VENDOR_INFOFRAME, "Vendor Specific IF", EventGroup::InfoFrames, "VS IF   ", "VS IF"},
    {EVENT_ACS, "ACS", EventGroup::AvStatus, "ACS     ", "ACS"},
    {EVENT_DP_EXTENSION_PACKET, "Extension Packet", EventGroup::Generic, "EXT     ", "EXT"},
    {EVENT_VBID, "VB-ID", EventGroup::Generic, "VBID    ", "VBID"},
    {EVENT_MSA, "MSA", EventGroup::Generic, "MSA     ", "MSA"},
}};

// The row of a code, or null for a code the window does not know.
const EventCodeRow* FindEventCode(uint8_t code);

// "Type" column, text-export and CSV tags; unknown codes give "??? (0x..)".
std::string EventTypeText(uint8_t code);
std::string EventTextTag(uint8_t code);
std::string EventCsvTag(uint8_t code);

// The three filter check boxes of the window.
struct EventFilters {
    bool infoFrames = true;
    bool avStatus = true;
    bool generic = true;

    // Whether an event of this code is listed (or exported with filters).
    bool Shows(uint8_t code) const;
};

}  // namespace trv::console
