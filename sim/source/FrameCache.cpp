#include "sim/source/FrameCache.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace sim {
namespace {

bool SameVideo(const VideoSettings& a, const VideoSettings& b)
{
    return a.mode.name == b.mode.name && a.mode.hActive == b.mode.hActive && a.mode.vActive == b.mode.vActive &&
           a.mode.interlaced == b.mode.interlaced && a.color == b.color && a.depth == b.depth &&
           a.pattern == b.pattern && a.motion == b.motion && a.lvdsMap == b.lvdsMap;
}

bool SameReceiver(const LvdsReceiver& a, const LvdsReceiver& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Out of line, so that each piece is copied by the library's vector memcpy:
// inlined with a known bound of one piece, the copy became a string move that
// is slow on rows of any alignment.
[[gnu::noinline]] void CopyPiece(uint8_t* dest, const uint8_t* src, size_t bytes)
{
    std::memcpy(dest, src, bytes);
}

// Asks for the line at p for writing. A transfer's destination is often a
// buffer whose lines other cores have just read (the host merges the cards'
// buffers on several threads), and taking such lines over one store at a
// time costs more than the copy itself: asked for ahead, the hand-overs
// overlap the copy.
inline void PrefetchForWrite(const uint8_t* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*p));
#else
    __builtin_prefetch(p, 1);
#endif
}

// Copies bytes from src to dest in pieces, asking for the bytes at the same
// offsets of `next` (the source of the following row) while each piece goes:
// the hardware prefetch loses its stream at every row's wrap and jump. The
// destination's lines are asked for one page (kWriteAhead) ahead, never at or
// past destEnd.
void CopyAhead(uint8_t* dest, const uint8_t* src, size_t bytes, const uint8_t* next, const uint8_t* destEnd)
{
    constexpr size_t kPiece = 1024, kLine = 64, kWriteAhead = 4096;
    for (size_t done = 0; done < bytes; done += kPiece) {
        const size_t piece = std::min(kPiece, bytes - done);
        for (size_t line = 0; line < piece; line += kLine) {
            if (next)
                __builtin_prefetch(next + done + line);
            const uint8_t* at = dest + done + line;
            if (static_cast<size_t>(destEnd - at) > kWriteAhead)
                PrefetchForWrite(at + kWriteAhead);
        }
        CopyPiece(dest + done, src + done, piece);
    }
}

}  // namespace

uint32_t ShiftGranularity(int cards, ArraySplit split)
{
    if (cards <= 1)
        return 2;
    const uint32_t n = static_cast<uint32_t>(cards);
    if (split == ArraySplit::Pairs)
        return 2 * n;
    return n % 2 == 0 ? n : 2 * n;
}

bool FrameCache::Base::sameSetup(const CardReadout& r) const
{
    return valid && SameVideo(r.video, key.video) && r.field == key.field && r.pixelFormat == key.pixelFormat &&
           r.y0 == key.y0 && r.lines == key.lines && r.card == key.card && r.cards == key.cards &&
           r.split == key.split && r.lvds == key.lvds && (!r.lvds || SameReceiver(r.receiver, key.receiver));
}

void FrameCache::Base::build(const CardReadout& r)
{
    key = r;
    lineWidth = CardWidth(r.video.mode.hActive, r.cards);
    lineBytes = size_t(BytesPerPixel(r.pixelFormat)) * lineWidth;
    CardReadout whole = r;
    whole.frame = 0;
    whole.x0 = 0;
    whole.width = lineWidth;
    std::vector<uint8_t> field(lineBytes * r.lines);
    GeneratePayload(whole, field.data());
    bytes.clear();
    lineAt.assign(r.lines, 0);
    std::unordered_multimap<size_t, uint32_t> kept;  // line hash -> distinct line
    for (uint32_t y = 0; y < r.lines; ++y) {
        const std::string_view text(reinterpret_cast<const char*>(field.data() + lineBytes * y), lineBytes);
        const size_t hash = std::hash<std::string_view>{}(text);
        const auto [first, last] = kept.equal_range(hash);
        const auto same = std::find_if(first, last, [&](const auto& entry) {
            return std::memcmp(bytes.data() + lineBytes * entry.second, text.data(), lineBytes) == 0;
        });
        if (same != last) {
            lineAt[y] = same->second;
            continue;
        }
        const auto index = static_cast<uint32_t>(kept.size());
        kept.emplace(hash, index);
        bytes.insert(bytes.end(), field.begin() + static_cast<std::ptrdiff_t>(lineBytes * y),
                     field.begin() + static_cast<std::ptrdiff_t>(lineBytes * (y + 1)));
        lineAt[y] = index;
    }
    valid = true;
}

void FrameCache::generate(const CardReadout& r, uint8_t* out, size_t bytes)
{
    const uint32_t w = r.video.mode.hActive;
    const uint32_t n = r.cards > 1 ? static_cast<uint32_t>(r.cards) : 1;
    const uint64_t shift = w ? uint64_t(static_cast<uint32_t>(r.video.motion)) * r.frame % w : 0;
    const size_t payload = PayloadBytes(r);
    if (bytes < kTrailerBytes || payload > bytes - kTrailerBytes || w == 0 || w % n != 0 ||
        shift % ShiftGranularity(r.cards, r.split) != 0) {
        GenerateDmaRead(r, out, bytes);
        return;
    }
    Base& base = bases_[r.field & 1];
    if (!base.sameSetup(r))
        base.build(r);
    const int bpp = BytesPerPixel(r.pixelFormat);
    const size_t rowBytes = size_t(bpp) * r.width;
    const uint32_t cardShift = static_cast<uint32_t>(shift / n);
    uint8_t* dst = out;
    for (uint32_t y = 0; y < r.lines; ++y) {
        const uint8_t* line = base.line(y);
        const uint8_t* nextLine = y + 1 < r.lines ? base.line(y + 1) : nullptr;
        size_t done = 0;
        uint32_t x = static_cast<uint32_t>((uint64_t(r.x0) + cardShift) % base.lineWidth);
        while (done < rowBytes) {
            const size_t from = size_t(bpp) * x;
            const size_t chunk = std::min(rowBytes - done, base.lineBytes - from);
            CopyAhead(dst + done, line + from, chunk, nextLine ? nextLine + from : nullptr, out + bytes);
            done += chunk;
            x = 0;
        }
        dst += rowBytes;
    }
    std::memset(out + payload, 0, bytes - kTrailerBytes - payload);
    const auto trailer = MakeTrailer(r);
    std::memcpy(out + bytes - kTrailerBytes, trailer.data(), kTrailerBytes);
}

}  // namespace sim
