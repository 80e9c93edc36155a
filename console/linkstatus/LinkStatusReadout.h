#pragma once
#include <string>
#include <vector>

namespace trv::console {

// One row of the link status list: its caption and its text.
struct StatusRow {
    std::string caption;
    std::string text;

    bool operator==(const StatusRow&) const = default;
};

// The two device API calls the read-out makes (TRVAPI_Property_Update and
// TRVAPI_Property_Get by default).
struct PropertyCalls {
    int (*update)(void* handle, int group);
    int (*get)(void* handle, int id, int size, void* buffer);
};
PropertyCalls DeviceApiCalls();

// Reads what the card reports about the link on the given source handles
// (either may be null): the InfoFrame rows, then "Video status", "Sync
// details" and "Audio status" for each property group whose update succeeds.
// A value whose read fails counts as 0.
std::vector<StatusRow> ReadLinkStatus(void* video, void* audio, const PropertyCalls& calls = DeviceApiCalls());

}  // namespace trv::console
