#pragma once
// The checks every property call goes through before its value moves:
// access, size query, short size, null buffer, allowed value.
#include "device/connection/PropertyTable.h"

#include <cstdint>

namespace trv::dev {

struct PropertyCheck {
    bool done;  // `result` is the call's answer; nothing is transferred
    int result;
};

PropertyCheck CheckPropertyCall(const PropertyDescriptor& property, int size, const void* buffer, int mode,
                                int cardCount) noexcept;

// Number of values a get or set moves: 1, or min(size / 4, cards) for a
// per-card array.
int TransferCount(const PropertyDescriptor& property, int size, int cardCount) noexcept;

bool ValueAllowed(const PropertyDescriptor& property, int64_t value) noexcept;

// The index-th value of an integer property's buffer: 32-bit, or 64-bit for
// the 8-byte counts, little-endian and signed.
int64_t ReadPropertyValue(const PropertyDescriptor& property, const void* buffer, int index) noexcept;
void WritePropertyValue(const PropertyDescriptor& property, void* buffer, int index, int64_t value) noexcept;

}  // namespace trv::dev
