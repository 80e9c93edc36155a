#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "engine/records/SnapshotDescriptor.h"

namespace trv {

// How the pixels of an input carried by two cards are shared between them.
enum : int32_t {
    CRC_STREAMS_PIXELS = 1,  // dual link over two cards: even pixels, odd pixels
    CRC_STREAMS_PAIRS = 2,   // quad link over two cards: pairs 4k, 4k+1 and 4k+2, 4k+3
};

// The CRCs the card computes of a snapshot's picture: per component the
// CRC-32 of each pixel's 16-bit value (a deep sample, or an 8-bit one moved
// to the high byte) AND the component's mask, as little-endian bytes in image
// order. R, G, B; none when the snapshot holds fewer pixels than it claims.
std::optional<std::array<uint32_t, 3>> CalcReferenceCRC(const SnapshotDescriptor& snapshot, uint16_t maskR,
                                                        uint16_t maskG, uint16_t maskB);

// The same per card of a two-card input, each card seeing width / 2 pixels of
// every line: R1, R2, G1, G2, B1, B2. kind is CRC_STREAMS_*.
std::optional<std::array<uint32_t, 6>> CalcReferenceCRC2Streams(const SnapshotDescriptor& snapshot, int32_t kind,
                                                                uint16_t maskR, uint16_t maskG, uint16_t maskB);

}  // namespace trv
