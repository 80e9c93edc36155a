#include "device/kernels/FieldMerge.h"

#include <cstdint>
#include <cstring>

#include "trvapi32_errors.h"

namespace trv::dev {

namespace kernels {

void MergeFieldsReference(const uint8_t* firstField, const uint8_t* secondField, uint8_t* dest, size_t lineBytes,
                          size_t lines)
{
    for (size_t line = 0; line < lines; ++line) {
        for (size_t i = 0; i < lineBytes; ++i)
            *dest++ = firstField[line * lineBytes + i];
        for (size_t i = 0; i < lineBytes; ++i)
            *dest++ = secondField[line * lineBytes + i];
    }
}

void MergeFieldsFast(const uint8_t* firstField, const uint8_t* secondField, uint8_t* dest, size_t lineBytes,
                     size_t lines)
{
    // Lines are long and contiguous: the library copy beats any hand loop,
    // whatever the alignment of the fields.
    for (size_t line = 0; line < lines; ++line) {
        std::memcpy(dest, firstField, lineBytes);
        dest += lineBytes;
        std::memcpy(dest, secondField, lineBytes);
        dest += lineBytes;
        firstField += lineBytes;
        secondField += lineBytes;
    }
}

}  // namespace kernels

int MergeFields(const void* firstField, const void* secondField, void* dest, int lineBytes, int lines)
{
    if ((reinterpret_cast<uintptr_t>(dest) & 1) != 0 || lineBytes < 16 || lines <= 0)
        return ERR_INVALID_PARAMETER;
    // A frame whose size does not fit the address space cannot exist.
    if (static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(lines) > PTRDIFF_MAX / 2)
        return ERR_INVALID_PARAMETER;
    if (firstField == nullptr || secondField == nullptr || dest == nullptr)
        return ERR_ACCESS_VIOLATION;
    kernels::MergeFieldsFast(static_cast<const uint8_t*>(firstField), static_cast<const uint8_t*>(secondField),
                             static_cast<uint8_t*>(dest), static_cast<size_t>(lineBytes), static_cast<size_t>(lines));
    return ERR_NONE;
}

}  // namespace trv::dev
