#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/source/LvdsLink.h"
#include "sim/source/PixelFormats.h"
#include "sim/source/SourceSettings.h"

namespace sim {

// What one card of a capture sends by DMA for one field or frame: the window
// of its share of the picture in its pixel format, then a 32-byte trailer.
// Tests compute the expected bytes of a capture from this description alone.
struct CardReadout {
    VideoSettings video;
    uint32_t frame = 0;
    int field = 0;  // interlaced: 0 the even lines (first field), 1 the odd lines
    int pixelFormat = 1;
    // Window in the card's own picture: first pixel and line (lines of one
    // field when interlaced) and its size.
    uint32_t x0 = 0, y0 = 0, width = 0, lines = 0;
    int card = 0;  // position in the array, 0 the master
    int cards = 1;
    ArraySplit split = ArraySplit::Pixels;
    bool lvds = false;  // the mux below picks the colour bits
    LvdsReceiver receiver = LvdsReceiver::none();
    uint32_t statusBits = 0;  // frame-store status bits 4-8 at the read
};

constexpr size_t kTrailerBytes = 32;
// Trailer word 7: marks the trailers this model writes.
constexpr uint32_t kTrailerMark = 0x5452564Du;

// Pixels per line each card receives.
uint32_t CardWidth(uint32_t sourceWidth, int cards);
// The source column of pixel x of a card's line.
uint32_t SourceColumn(uint32_t x, int card, int cards, ArraySplit split);
// The source line of line y of a field (frame line for progressive sources).
uint32_t SourceLine(const VideoSettings& v, uint32_t y, int field);

// One pixel of a card's picture as 12-bit components.
Pixel12 CardPixel(const CardReadout& r, uint32_t x, uint32_t y);
// Payload bytes: BytesPerPixel * width * lines.
size_t PayloadBytes(const CardReadout& r);
// Writes the payload, row by row without gaps.
void GeneratePayload(const CardReadout& r, uint8_t* out);
// The card's trailer: word 0 bits 0-17 the frame number, bits 18-19 the
// field, bits 20-23 the card; then the frame number, the status bits, width,
// lines, pixel format, x0 | y0 << 16 and the mark (little-endian words).
std::array<uint8_t, kTrailerBytes> MakeTrailer(const CardReadout& r);
// A whole DMA read of `bytes` bytes: the payload (cut or zero-padded to
// bytes - 32) and the trailer in the last 32 bytes.
void GenerateDmaRead(const CardReadout& r, uint8_t* out, size_t bytes);
std::vector<uint8_t> ExpectedDmaRead(const CardReadout& r);

// The whole picture of a frame as one block: every line of the frame (both
// fields woven, the first field's lines first) in the pixel format, without
// trailers. A merged or woven capture payload equals it.
std::vector<uint8_t> ExpectedPicture(const VideoSettings& v, int pixelFormat, uint32_t frame);
// Trailer fields a capture reports: the frame number and the field.
uint32_t TrailerFrame(const uint8_t* trailer);
int TrailerField(const uint8_t* trailer);

}  // namespace sim
