#pragma once
// What a video block read delivers besides the pixels: the status bits of
// GetBlock (public header) and the 32-byte trailer each card writes behind
// its data.
#include <cstdint>

#include "trvapi32_props.h"

namespace trv::dev {

// The last bytes of one card's DMA read. Bits 0-17 of the first word are
// the frame information; the card's other bits and bytes pass through.
struct CaptureCardTrailer {
    static constexpr int kSize = CAPTURE_TRAILER_SIZE;
    static constexpr uint32_t kFrameInfoMask = CAPTURE_TRAILER_FRAME_INFO_MASK;

    static uint32_t FirstWord(const uint8_t* trailer)
    {
        return uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 | uint32_t(trailer[2]) << 16 |
               uint32_t(trailer[3]) << 24;
    }
    static int32_t FrameInfo(const uint8_t* trailer)
    {
        return static_cast<int32_t>(FirstWord(trailer) & kFrameInfoMask);
    }
};

}  // namespace trv::dev
