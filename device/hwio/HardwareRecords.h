#pragma once
#include "trvapi32_props.h"
#include <cstdint>

// Records exchanged between a card's hardware object and the capture
// connections (int32 fields in this order).

struct VideoTiming {
    int32_t pixelClock = 0;  // Hz
    int32_t hSyncWidth = 0;
    int32_t hFrontPorch = 0;
    int32_t hBackPorch = 0;
    int32_t hActive = 0;
    int32_t hTotal = 0;
    int32_t vSyncWidth = 0;
    int32_t vFrontPorch = 0;
    int32_t vBackPorch = 0;
    int32_t vActive = 0;  // both fields
    int32_t vActiveEven = 0;
    int32_t vActiveOdd = 0;
    int32_t vTotal = 0;
    int32_t interlaced = 0;
    int32_t frameRate = 0;  // millihertz
    int32_t hSyncPositive = 0;
    int32_t vSyncPositive = 0;
    int32_t syncStatusBit7 = 0;
};

struct CaptureFormat {
    int32_t cropEnabled = 0;
    int32_t cropWidth = 0;
    int32_t cropHeight = 0;
    int32_t cropLeft = 0;
    int32_t cropTop = 0;
    int32_t pixelFormat = 0;  // PIXEL_FORMAT_*
};

struct FrameGeometry {
    int32_t frameBytes = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t fieldBytes = 0;
    int32_t fieldWidth = 0;
    int32_t fieldHeight = 0;
    int32_t bytesPerPixel = 0;  // input
    int32_t trailerBytes = 0;   // input
    int32_t interlaced = 0;
};

struct CaptureRequest {
    int32_t mode = CAPTURE_MODE_CONTINUOUS;
    int32_t skip = 0;
    int32_t sequence = 0;
};

// How the frame store is divided for a capture.
struct FrameStoreParams {
    uint32_t memorySize = 0;
    uint32_t hStart = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t interlaced = 0;
    uint32_t wideComponents = 0;
};

// The frame-store layout ConfigureFrameStore writes; computed apart so it can
// be checked without a card.
struct FrameStoreLayout {
    uint32_t cfg1 = 0;
    uint32_t frameWords = 0;
    uint32_t firstPage = 0;
    uint32_t pagesPerFrame = 0;
    uint32_t slots = 0;
};
FrameStoreLayout ComputeFrameStoreLayout(const FrameStoreParams& params);

// What a pixel format programs: the data formatter bits, the CRC mask limit
// and whether components are 16 bits wide. False for a code the card lacks.
struct PixelFormatSetup {
    int32_t format;
    uint32_t dfBits;
    int32_t crcMaskLimit;
    int32_t wideComponents;
};
bool LookupPixelFormat(int32_t format, PixelFormatSetup* out);

// The captured area of a frame.
struct ActiveWindow {
    int32_t hStart;
    int32_t width;
    int32_t vStartEven;
    int32_t vStartOdd;
    int32_t height;
};
