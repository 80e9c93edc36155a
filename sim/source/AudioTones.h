#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/source/SourceSettings.h"

namespace sim {

// Samples per channel in one audio block.
constexpr uint32_t kAudioBlockSamples = 4096;
// Words before the samples: word 0 bits 14-31 hold the block number, then
// the rate, the channel mask and the channels the source sends.
constexpr uint32_t kAudioHeaderWords = 32;

// Bytes of the audio block for a channel mask: 16 * (1024 * channels + 8).
size_t AudioBlockBytes(uint32_t channelMask);
// Sample n (counted from the start of the audio capture) of a channel: a
// tone of 500 Hz * (channel + 1); silence on channels the source lacks.
int16_t ToneSample(const AudioSettings& a, int channel, uint64_t n);
// One sample word: the channel number (channel + 1, 1 to 8) in bits 28-31,
// the sample in bits 8-23.
uint32_t SampleWord(int channel, int16_t sample);
// Block `block` after the start for the enabled channels: the header, then
// per sample one word per enabled channel in channel order. Fills `bytes`
// bytes (cut or zero-padded).
void GenerateAudioBlock(const AudioSettings& a, uint32_t channelMask, uint64_t block, uint8_t* out, size_t bytes);

}  // namespace sim
