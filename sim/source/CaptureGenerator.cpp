#include "sim/source/CaptureGenerator.h"

#include <algorithm>
#include <cstring>

#include "sim/source/TestPatternGen.h"

namespace sim {
namespace {

void Put32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

uint32_t CardWidth(uint32_t sourceWidth, int cards)
{
    return cards > 1 ? sourceWidth / cards : sourceWidth;
}

uint32_t SourceColumn(uint32_t x, int card, int cards, ArraySplit split)
{
    if (cards <= 1)
        return x;
    const uint32_t n = static_cast<uint32_t>(cards);
    if (split == ArraySplit::Pixels)
        return x * n + card;
    return (x / 2) * 2 * n + card * 2 + (x & 1);
}

uint32_t SourceLine(const VideoSettings& v, uint32_t y, int field)
{
    return v.mode.interlaced ? 2 * y + field : y;
}

Pixel12 CardPixel(const CardReadout& r, uint32_t x, uint32_t y)
{
    const uint32_t sx = SourceColumn(r.x0 + x, r.card, r.cards, r.split);
    const uint32_t sy = SourceLine(r.video, r.y0 + y, r.field);
    const Pixel12 p = SourcePixel(r.video, r.frame, sx, sy);
    if (!r.lvds)
        return TopAligned(p, r.video.depth);
    const LvdsCellMap map = LvdsMapByName(r.video.lvdsMap).value_or(LvdsCellMap{});
    return ReceiveLvds(r.receiver, TransmitLvds(map, r.video.depth, p));
}

size_t PayloadBytes(const CardReadout& r)
{
    return size_t(BytesPerPixel(r.pixelFormat)) * r.width * r.lines;
}

void GeneratePayload(const CardReadout& r, uint8_t* out)
{
    const int bpp = BytesPerPixel(r.pixelFormat);
    std::optional<LvdsPath> lvds;
    if (r.lvds)
        lvds.emplace(LvdsMapByName(r.video.lvdsMap).value_or(LvdsCellMap{}), r.video.depth, r.receiver);
    for (uint32_t y = 0; y < r.lines; ++y) {
        const uint32_t sy = SourceLine(r.video, r.y0 + y, r.field);
        for (uint32_t x = 0; x < r.width; ++x) {
            const uint32_t sx = SourceColumn(r.x0 + x, r.card, r.cards, r.split);
            const Pixel12 p = SourcePixel(r.video, r.frame, sx, sy);
            const Pixel12 out12 = lvds ? (*lvds)(p) : TopAligned(p, r.video.depth);
            PackPixel(r.pixelFormat, out12, sx, out);
            out += bpp;
        }
    }
}

std::array<uint8_t, kTrailerBytes> MakeTrailer(const CardReadout& r)
{
    std::array<uint8_t, kTrailerBytes> t{};
    const uint32_t words[8] = {
        (r.frame & 0x3FFFFu) | uint32_t(r.field & 3) << 18 | uint32_t(r.card & 15) << 20,
        r.frame,
        r.statusBits,
        r.width,
        r.lines,
        static_cast<uint32_t>(r.pixelFormat),
        (r.x0 & 0xFFFFu) | (r.y0 & 0xFFFFu) << 16,
        kTrailerMark,
    };
    for (int i = 0; i < 8; ++i)
        Put32(t.data() + 4 * i, words[i]);
    return t;
}

void GenerateDmaRead(const CardReadout& r, uint8_t* out, size_t bytes)
{
    if (bytes < kTrailerBytes) {
        std::memset(out, 0, bytes);
        return;
    }
    const size_t room = bytes - kTrailerBytes;
    const size_t payload = PayloadBytes(r);
    if (payload <= room) {
        GeneratePayload(r, out);
        std::memset(out + payload, 0, room - payload);
    } else {
        std::vector<uint8_t> all(payload);
        GeneratePayload(r, all.data());
        std::memcpy(out, all.data(), room);
    }
    const auto trailer = MakeTrailer(r);
    std::memcpy(out + room, trailer.data(), kTrailerBytes);
}

std::vector<uint8_t> ExpectedPicture(const VideoSettings& v, int pixelFormat, uint32_t frame)
{
    const int fields = v.mode.interlaced ? 2 : 1;
    const size_t lineBytes = size_t(BytesPerPixel(pixelFormat)) * v.mode.hActive;
    std::vector<uint8_t> picture(lineBytes * v.mode.vActive * fields);
    std::vector<uint8_t> field(lineBytes * v.mode.vActive);
    for (int f = 0; f < fields; ++f) {
        CardReadout r;
        r.video = v;
        r.frame = frame;
        r.field = f;
        r.pixelFormat = pixelFormat;
        r.width = v.mode.hActive;
        r.lines = v.mode.vActive;
        GeneratePayload(r, field.data());
        for (uint32_t y = 0; y < v.mode.vActive; ++y)
            std::memcpy(picture.data() + lineBytes * (size_t(y) * fields + f), field.data() + lineBytes * y, lineBytes);
    }
    return picture;
}

uint32_t TrailerFrame(const uint8_t* trailer)
{
    return uint32_t(trailer[4]) | uint32_t(trailer[5]) << 8 | uint32_t(trailer[6]) << 16 | uint32_t(trailer[7]) << 24;
}

int TrailerField(const uint8_t* trailer)
{
    return (trailer[2] >> 2) & 3;
}

std::vector<uint8_t> ExpectedDmaRead(const CardReadout& r)
{
    std::vector<uint8_t> out(PayloadBytes(r) + kTrailerBytes);
    GenerateDmaRead(r, out.data(), out.size());
    return out;
}

}  // namespace sim
