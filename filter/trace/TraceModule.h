#pragma once
#include <cstdint>
#include <string>

namespace trv::filter {

// The one trace client of the module, shared by every element instance.
//
// An instance made while tracing is off opens the channel; destroying any
// instance closes it, and tracing stays off until the next instance is made.
// Trace points hold their own reference to the client while they write, so
// closing it from one instance never frees memory another thread is writing.
namespace trace_module {

// The channel every element instance opens.
inline constexpr const char* kChannelName = "DEBUG1";

// Cheap test made at every trace point.
bool Enabled();

// Opens a client on `channel` unless tracing is already on. Returns why a
// channel that exists was not joined (another user's ring, a link); empty
// otherwise.
std::string Attach(const char* channel = kChannelName);

// Closes and drops the current client, if any.
void Detach();

void Write(const void* object, const char* function, const char* file, uint32_t line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace trace_module

}  // namespace trv::filter

// A trace point: costs one flag test while no viewer is attached.
#define MRV_TRACE(object, function, file, ...)                                                       \
    do {                                                                                             \
        if (::trv::filter::trace_module::Enabled())                                                  \
            ::trv::filter::trace_module::Write((object), (function), (file), __LINE__, __VA_ARGS__); \
    } while (0)
