#include "filter/trace/TraceRecord.h"

#include <cstring>

namespace trv::filter {

void StoreLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void StoreLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t LoadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t LoadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint8_t LoadFlags(const uint8_t* record)
{
    return __atomic_load_n(record + trace_layout::kFlags, __ATOMIC_ACQUIRE);
}

void StoreFlags(uint8_t* record, uint8_t flags)
{
    __atomic_store_n(record + trace_layout::kFlags, flags, __ATOMIC_RELEASE);
}

void StoreText(uint8_t* field, std::size_t size, const char* text)
{
    std::size_t n = text ? ::strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(field, text, n);
    std::memset(field + n, 0, size - n);
}

namespace {

std::string FieldText(const uint8_t* field, std::size_t size)
{
    const char* s = reinterpret_cast<const char*>(field);
    return std::string(s, ::strnlen(s, size));
}

}  // namespace

TraceRecord DecodeTraceRecord(const uint8_t* record, int slot)
{
    using namespace trace_layout;
    TraceRecord r;
    r.flags = LoadFlags(record);
    r.object = LoadLe32(record + kObject);
    r.threadId = LoadLe32(record + kThreadId);
    r.time = LoadLe32(record + kTime);
    r.line = LoadLe32(record + kLine);
    r.kind = LoadLe16(record + kKind);
    r.text = FieldText(record + kText, kTextSize);
    r.function = FieldText(record + kFunction, kFunctionSize);
    r.file = FieldText(record + kFile, kFileSize);
    r.slot = slot;
    return r;
}

}  // namespace trv::filter
