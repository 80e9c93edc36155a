#include "device/connection/PropertyChecker.h"

#include "trvapi32_errors.h"

#include <algorithm>

namespace trv::dev {

namespace {

constexpr PropertyCheck Answer(int result)
{
    return {true, result};
}
constexpr PropertyCheck Proceed()
{
    return {false, 0};
}

int ValueWidth(const PropertyDescriptor& property)
{
    return property.size == 8 ? 8 : 4;
}

}  // namespace

int TransferCount(const PropertyDescriptor& property, int size, int cardCount) noexcept
{
    if (!property.perCard)
        return 1;
    return std::max(0, std::min(size / 4, cardCount));
}

bool ValueAllowed(const PropertyDescriptor& property, int64_t value) noexcept
{
    switch (property.rule) {
        case ValueRule::Boolean:
            return value == 0 || value == 1;
        case ValueRule::NonZero:
            return value != 0;
        case ValueRule::OneOf:
            return std::find(property.allowed.begin(), property.allowed.end(), value) != property.allowed.end();
        case ValueRule::Any:
        case ValueRule::Low16:
        case ValueRule::Action:
            break;
    }
    return true;
}

int64_t ReadPropertyValue(const PropertyDescriptor& property, const void* buffer, int index) noexcept
{
    const int width = ValueWidth(property);
    const auto* p = static_cast<const uint8_t*>(buffer) + static_cast<std::size_t>(index) * width;
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | p[i];
    if (width == 4)
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<int64_t>(v);
}

void WritePropertyValue(const PropertyDescriptor& property, void* buffer, int index, int64_t value) noexcept
{
    const int width = ValueWidth(property);
    auto* p = static_cast<uint8_t*>(buffer) + static_cast<std::size_t>(index) * width;
    auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < width; ++i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

PropertyCheck CheckPropertyCall(const PropertyDescriptor& property, int size, const void* buffer, int mode,
                                int cardCount) noexcept
{
    if (mode != PROP_MODE_GET && mode != PROP_MODE_SET)
        return Answer(ERR_INVALID_PARAMETER);
    const bool set = mode == PROP_MODE_SET;
    if (set && property.access == PropertyAccess::ReadOnly)
        return Answer(ERR_READ_ONLY);
    if (!set && property.access == PropertyAccess::WriteOnly)
        return Answer(ERR_WRITE_ONLY);
    if (property.rule == ValueRule::Action)
        return Proceed();
    if (size == 0)
        return Answer(property.size);
    if (size < property.size)
        return Answer(ERR_INVALID_PARAMETER);
    if (!buffer)
        return Answer(ERR_INVALID_PARAMETER);
    if (set && property.size <= 8 && property.rule != ValueRule::Any) {
        const int count = TransferCount(property, size, cardCount);
        for (int i = 0; i < count; ++i)
            if (!ValueAllowed(property, ReadPropertyValue(property, buffer, i)))
                return Answer(ERR_INVALID_PARAMETER);
    }
    return Proceed();
}

}  // namespace trv::dev
