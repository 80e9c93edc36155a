#pragma once
#include <cstdint>
#include <functional>

namespace trv {

// An application message as the engine routes it to its handlers.
struct AppMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// (handler data, message, handled); the handler decides handled.
using MessageCallback = std::function<void(void* data, const AppMessage& message, bool& handled)>;

// The application message the engine's callbacks post to the console (an
// application-range message id); wParam carries one of the codes below.
constexpr uint32_t WM_CORE_NOTIFY = 0x8000 + 1;

enum : uint32_t {
    CORE_NOTIFY_OPEN_FAILED = 0x1000,     // lParam 0
    CORE_NOTIFY_GRAB_INFO = 0x1001,       // lParam 0; the grab worker's stop reason is the text
    CORE_NOTIFY_AUDIO_FAILED = 0x1002,    // lParam 0
    CORE_NOTIFY_EXPORT_FAILED = 0x1003,   // lParam: the export error code
    CORE_NOTIFY_PREVIEW_FAILED = 0x1004,  // lParam: the preview graph's error code
};

}  // namespace trv
