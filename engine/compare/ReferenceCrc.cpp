#include "engine/compare/ReferenceCrc.h"

#include "engine/compare/Crc32.h"
#include "engine/records/ByteOrder.h"

namespace trv {
namespace {

bool Complete(const SnapshotDescriptor& s)
{
    if (s.width <= 0 || s.height <= 0)
        return false;
    const uint64_t needed = static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) * (s.deep ? 6u : 3u);
    return s.pixels.size() >= needed;
}

// Feeds one pixel's three components into the three CRC states.
void AddPixel(const SnapshotDescriptor& s, int64_t pixel, const uint16_t masks[3], uint32_t state[3])
{
    for (int c = 0; c < 3; ++c) {
        const std::size_t sample = static_cast<std::size_t>(pixel * 3 + c);
        const uint16_t value = s.deep ? LoadLE16(&s.pixels[2 * sample]) : static_cast<uint16_t>(s.pixels[sample] << 8);
        state[c] = Crc32Update16(state[c], value & masks[c]);
    }
}

// Column of the k-th pixel a card sees on each line.
int64_t StreamColumn(int64_t k, int stream, int32_t kind)
{
    if (kind == CRC_STREAMS_PIXELS)
        return 2 * k + stream;
    return (k / 2) * 4 + 2 * stream + (k & 1);
}

}  // namespace

std::optional<std::array<uint32_t, 3>> CalcReferenceCRC(const SnapshotDescriptor& snapshot, uint16_t maskR,
                                                        uint16_t maskG, uint16_t maskB)
{
    if (!Complete(snapshot))
        return std::nullopt;
    const uint16_t masks[3] = {maskR, maskG, maskB};
    uint32_t state[3] = {Crc32Init(), Crc32Init(), Crc32Init()};
    const int64_t pixels = static_cast<int64_t>(snapshot.width) * snapshot.height;
    for (int64_t p = 0; p < pixels; ++p)
        AddPixel(snapshot, p, masks, state);
    return std::array<uint32_t, 3>{Crc32Final(state[0]), Crc32Final(state[1]), Crc32Final(state[2])};
}

std::optional<std::array<uint32_t, 6>> CalcReferenceCRC2Streams(const SnapshotDescriptor& snapshot, int32_t kind,
                                                                uint16_t maskR, uint16_t maskG, uint16_t maskB)
{
    if (!Complete(snapshot) || (kind != CRC_STREAMS_PIXELS && kind != CRC_STREAMS_PAIRS))
        return std::nullopt;
    const uint16_t masks[3] = {maskR, maskG, maskB};
    std::array<uint32_t, 6> out{};
    for (int stream = 0; stream < 2; ++stream) {
        uint32_t state[3] = {Crc32Init(), Crc32Init(), Crc32Init()};
        for (int64_t y = 0; y < snapshot.height; ++y) {
            for (int64_t k = 0; k < snapshot.width / 2; ++k) {
                const int64_t x = StreamColumn(k, stream, kind);
                if (x < snapshot.width)
                    AddPixel(snapshot, y * snapshot.width + x, masks, state);
            }
        }
        for (int c = 0; c < 3; ++c)
            out[static_cast<std::size_t>(2 * c + stream)] = Crc32Final(state[c]);
    }
    return out;
}

}  // namespace trv
