#include "sim/source/ShiftedPictureCrcs.h"

#include <zlib.h>

#include "sim/source/FrameCache.h"
#include "sim/source/PictureCrc.h"

namespace sim {

std::array<uint32_t, 3> ShiftedPictureCrcs::at(const CardReadout& r, const std::array<uint16_t, 3>& masks)
{
    const uint32_t w = r.video.mode.hActive;
    const uint32_t n = r.cards > 1 ? static_cast<uint32_t>(r.cards) : 1;
    const uint64_t shift = w ? uint64_t(static_cast<uint32_t>(r.video.motion)) * r.frame % w : 0;
    if (w == 0 || w % n != 0 || shift % ShiftGranularity(r.cards, r.split) != 0)
        return PictureCrc(r, masks);
    if (!built_) {
        CardReadout first = r;
        first.frame = 0;
        ForEachPictureLine(first, masks, [&](const PictureLine& line) {
            for (size_t c = 0; c < 3; ++c)
                frame0_[c].insert(frame0_[c].end(), line[c].begin(), line[c].end());
        });
        lineBytes_ = size_t(2) * CardWidth(w, r.cards);
        built_ = true;
    }
    const size_t from = size_t(2) * static_cast<size_t>(shift / n);
    std::array<uint32_t, 3> out{};
    for (size_t c = 0; c < 3; ++c) {
        uLong crc = crc32(0L, Z_NULL, 0);
        const uint8_t* values = frame0_[c].data();
        for (size_t at = 0; at + lineBytes_ <= frame0_[c].size() && lineBytes_ > 0; at += lineBytes_) {
            crc = crc32(crc, values + at + from, static_cast<uInt>(lineBytes_ - from));
            crc = crc32(crc, values + at, static_cast<uInt>(from));
        }
        out[c] = static_cast<uint32_t>(crc);
    }
    return out;
}

void ShiftedPictureCrcs::clear()
{
    for (auto& values : frame0_)
        values.clear();
    lineBytes_ = 0;
    built_ = false;
}

}  // namespace sim
