#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace trv::filter {

// Layout of the trace ring shared with an outside viewer: 256 records of 320
// bytes, little-endian fields at fixed offsets.
namespace trace_layout {
inline constexpr std::size_t kRecordSize = 320;
inline constexpr std::size_t kRecordCount = 256;
inline constexpr std::size_t kRingSize = kRecordSize * kRecordCount;  // 81920

inline constexpr std::size_t kObject = 0;
inline constexpr std::size_t kThreadId = 4;
inline constexpr std::size_t kTime = 8;
inline constexpr std::size_t kZero = 16;
inline constexpr std::size_t kZeroSize = 32;
inline constexpr std::size_t kLine = 48;
inline constexpr std::size_t kKind = 52;
inline constexpr std::size_t kFlags = 54;
inline constexpr std::size_t kText = 55;
inline constexpr std::size_t kTextSize = 200;
inline constexpr std::size_t kFunction = 255;
inline constexpr std::size_t kFunctionSize = 32;
inline constexpr std::size_t kFile = 287;
inline constexpr std::size_t kFileSize = 32;

inline constexpr uint16_t kKindOpened = 3;
inline constexpr uint16_t kKindClosing = 4;
inline constexpr uint16_t kKindMessage = 5;

inline constexpr uint8_t kFlagTaken = 0x01;
inline constexpr uint8_t kFlagComplete = 0x02;
}  // namespace trace_layout

void StoreLe16(uint8_t* p, uint16_t v);
void StoreLe32(uint8_t* p, uint32_t v);
uint16_t LoadLe16(const uint8_t* p);
uint32_t LoadLe32(const uint8_t* p);

// The flags byte is the hand-over point between writer and viewer in two
// processes, so it is read and written atomically with acquire/release order.
uint8_t LoadFlags(const uint8_t* record);
void StoreFlags(uint8_t* record, uint8_t flags);

// Copies text into a fixed field of `size` bytes: at most size - 1 characters,
// NUL-terminated, the rest of the field zeroed.
void StoreText(uint8_t* field, std::size_t size, const char* text);

// One record as a viewer sees it.
struct TraceRecord {
    uint32_t object = 0;
    uint32_t threadId = 0;
    uint32_t time = 0;
    uint32_t line = 0;
    uint16_t kind = 0;
    uint8_t flags = 0;
    std::string text;
    std::string function;
    std::string file;
    int slot = -1;
};

TraceRecord DecodeTraceRecord(const uint8_t* record, int slot);

}  // namespace trv::filter
