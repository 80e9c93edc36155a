#pragma once
#include <cstddef>
#include <cstdint>

namespace trv::dev {

// Compare settings, the values of the compare properties 13100 to 13104.
struct CompareSettings {
    int32_t channelOrder;  // 1: bytes of a pixel are R, G, B; 2: B, G, R
    int32_t operation;     // 1: XOR, 2: subtract
    int32_t maskR;         // 16-bit masks; the high byte applies to the 8-bit component
    int32_t maskG;
    int32_t maskB;
};

// Running totals of a video connection's compares (properties 13000 to 13010).
struct CompareStatistics {
    uint64_t pixelsR;  // pixels whose component differed
    uint64_t pixelsG;
    uint64_t pixelsB;
    uint64_t pixelsTotal;  // pixels compared
    uint32_t bitsR;        // OR of all differences of the component, in bits 8 to 15
    uint32_t bitsG;
    uint32_t bitsB;
    uint32_t framesFailed;  // frames with any difference
    uint32_t framesR;       // frames with a difference in that component
    uint32_t framesG;
    uint32_t framesB;
};

// What a block kernel found over its pixels; index k is byte k of a pixel.
struct CompareBlockResult {
    uint64_t counts[3];  // pixels whose byte k differs after masking
    uint32_t bits[3];    // OR of the masked differences of byte k, shifted left by 8
    uint64_t countSum;   // counts[0] + counts[1] + counts[2]
    uint64_t pixels;
};

// Compares two 24-bit frames (3 bytes per pixel, rows without gaps) of
// width x height pixels into the difference image diff and adds the result to
// statistics. Returns 0; -2 (ERR_INVALID_PARAMETER) when a buffer is not 8-byte
// aligned, a size is not positive or the frame has fewer than 8 pixels, or for
// a bad operation or channel order; -47 (ERR_ACCESS_VIOLATION) for a null
// buffer. With all three masks 0 nothing is compared and 0 is returned.
int CompareFrames(const CompareSettings& settings, int width, int height, const void* frameA, const void* frameB,
                  void* diff, CompareStatistics& statistics);

// The two operations behind CompareFrames, without its buffer and mask checks.
int CompareFrameXor(const CompareSettings& settings, int width, int height, const void* frameA, const void* frameB,
                    void* diff, CompareStatistics& statistics);
int CompareFrameSubtract(const CompareSettings& settings, int width, int height, const void* frameA, const void* frameB,
                         void* diff, CompareStatistics& statistics);

// Block kernels over n pixels. XOR: diff byte = (a ^ b) & byteMasks[k];
// subtract: diff byte = a - b modulo 256, without masks and with no OR values.
CompareBlockResult CompareXorBlock(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                   const uint8_t byteMasks[3]);
CompareBlockResult CompareSubtractBlock(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n);

}  // namespace trv::dev
