#include "sim/source/AudioTones.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace sim {

size_t AudioBlockBytes(uint32_t channelMask)
{
    return 16 * (1024 * size_t(std::popcount(channelMask & 0xFFu)) + 8);
}

int16_t ToneSample(const AudioSettings& a, int channel, uint64_t n)
{
    if (channel >= a.channels || a.rate == 0)
        return 0;
    const double hz = 500.0 * (channel + 1);
    const uint64_t period = a.rate;  // the phase repeats every second
    const double phase = 2.0 * M_PI * hz * double(n % period) / double(a.rate);
    return static_cast<int16_t>(std::lround(12000.0 * std::sin(phase)));
}

uint32_t SampleWord(int channel, int16_t sample)
{
    return uint32_t((channel + 1) & 15) << 28 | uint32_t(static_cast<uint16_t>(sample)) << 8;
}

void GenerateAudioBlock(const AudioSettings& a, uint32_t channelMask, uint64_t block, uint8_t* out, size_t bytes)
{
    std::memset(out, 0, bytes);
    const size_t words = bytes / 4;
    size_t w = 0;
    auto put = [&](uint32_t v) {
        if (w < words) {
            for (int i = 0; i < 4; ++i)
                out[4 * w + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        ++w;
    };
    put(uint32_t(block & 0x3FFFFu) << 14);
    put(a.rate);
    put(channelMask & 0xFFu);
    put(static_cast<uint32_t>(a.channels));
    w = kAudioHeaderWords;
    for (uint32_t s = 0; s < kAudioBlockSamples && w < words; ++s) {
        const uint64_t n = block * kAudioBlockSamples + s;
        for (int ch = 0; ch < 8; ++ch)
            if ((channelMask >> ch) & 1)
                put(SampleWord(ch, ToneSample(a, ch, n)));
    }
}

}  // namespace sim
