#pragma once
#include <cstdint>

namespace trv::dev {

// Merge modes: the unit taken from each stream in turn.
constexpr uint32_t MERGE_MODE_SINGLE = 0x80000000u;  // one pixel
constexpr uint32_t MERGE_MODE_PAIRS = 0;             // two consecutive pixels

// Interleaves the pixel streams of the cards of a multi-card LVDS device: unit k
// of every stream in stream order, for k = 0, 1, ... Each stream holds
// width * lines pixels of bytesPerPixel (3, 4, 6 or 8) bytes. Return 0, -2
// (ERR_INVALID_PARAMETER) for a bad mode, pixel size or pixel count (two
// streams: width * lines must be even; four streams: likewise) and for negative
// sizes, -47 (ERR_ACCESS_VIOLATION) for a null buffer. dest is left untouched
// on failure.
int MergeTwoStreams(uint32_t mode, int bytesPerPixel, const void* stream0, const void* stream1, void* dest, int width,
                    int lines);
int MergeFourStreams(uint32_t mode, int bytesPerPixel, const void* stream0, const void* stream1, const void* stream2,
                     const void* stream3, void* dest, int width, int lines);

}  // namespace trv::dev
