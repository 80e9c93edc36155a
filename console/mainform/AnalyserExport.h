#pragma once

namespace trv::console {

// Why an analyser export failed; the lParam of CORE_NOTIFY_EXPORT_FAILED.
enum : int {
    EXPORT_ERR_MAPPING = 0,         // creating the shared-memory block failed
    EXPORT_ERR_VIEW = 1,            // mapping the block failed
    EXPORT_ERR_DEPTH = 2,           // no 24-bit pixel buffer, or a colour space outside 0 to 2
    EXPORT_ERR_FORMAT_CHANGED = 3,  // a later frame differs from the first
    EXPORT_ERR_LAUNCH = 4,          // starting the analyser failed
};

}  // namespace trv::console
