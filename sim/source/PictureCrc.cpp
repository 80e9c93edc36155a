#include "sim/source/PictureCrc.h"

#include <zlib.h>

namespace sim {

void ForEachPictureLine(const CardReadout& r, const std::array<uint16_t, 3>& masks,
                        const std::function<void(const PictureLine&)>& each)
{
    CardReadout line = r;
    line.pixelFormat = 5;  // 16 bits per component, the 12 bits at the top
    line.x0 = 0;
    line.width = CardWidth(r.video.mode.hActive, r.cards);
    line.lines = 1;
    const uint32_t fields = r.video.mode.interlaced ? 2 : 1;
    std::vector<uint8_t> pixels(size_t(6) * line.width);
    PictureLine values;
    for (auto& v : values)
        v.resize(size_t(2) * line.width);
    // Lines in picture order: the fields woven.
    for (uint32_t y = 0; y < r.video.mode.vActive * fields; ++y) {
        line.field = static_cast<int>(y % fields);
        line.y0 = y / fields;
        GeneratePayload(line, pixels.data());
        for (size_t i = 0; i < size_t(3) * line.width; ++i) {
            const size_t c = i % 3;
            const uint16_t value = static_cast<uint16_t>((pixels[2 * i] | pixels[2 * i + 1] << 8) & masks[c]);
            values[c][2 * (i / 3)] = static_cast<uint8_t>(value);
            values[c][2 * (i / 3) + 1] = static_cast<uint8_t>(value >> 8);
        }
        each(values);
    }
}

std::array<uint32_t, 3> PictureCrc(const CardReadout& r, const std::array<uint16_t, 3>& masks)
{
    std::array<uLong, 3> crc;
    crc.fill(crc32(0L, Z_NULL, 0));
    ForEachPictureLine(r, masks, [&](const PictureLine& values) {
        for (size_t c = 0; c < 3; ++c)
            crc[c] = crc32(crc[c], values[c].data(), static_cast<uInt>(values[c].size()));
    });
    return {static_cast<uint32_t>(crc[0]), static_cast<uint32_t>(crc[1]), static_cast<uint32_t>(crc[2])};
}

}  // namespace sim
