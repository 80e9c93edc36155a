#pragma once
#include <cstddef>
#include <cstdint>

namespace trv::dev {

// Weaves the two fields of an interlaced capture into one frame: line i of the
// first field, then line i of the second, for every line. dest receives
// 2 * lines * lineBytes bytes. Returns 0, -2 (ERR_INVALID_PARAMETER) when dest
// is at an odd address, lineBytes is below 16 or lines is not positive, or -47
// (ERR_ACCESS_VIOLATION) for a null buffer.
int MergeFields(const void* firstField, const void* secondField, void* dest, int lineBytes, int lines);

namespace kernels {

// The weaving itself, on checked arguments. The reference copies byte by byte;
// the fast version copies whole lines.
void MergeFieldsReference(const uint8_t* firstField, const uint8_t* secondField, uint8_t* dest, size_t lineBytes,
                          size_t lines);
void MergeFieldsFast(const uint8_t* firstField, const uint8_t* secondField, uint8_t* dest, size_t lineBytes,
                     size_t lines);

}  // namespace kernels

}  // namespace trv::dev
