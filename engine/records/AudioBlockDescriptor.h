#pragma once
#include <cstdint>
#include <vector>

namespace trv {

// What the audio saver does with a block.
enum : uint32_t {
    AUDIO_BLOCK_RECORD = 0x2,  // write to the recording file
    AUDIO_BLOCK_END = 0x8000,  // close the recording file
};

// Block type of a block read from the card: 32-bit words, one sample each,
// channel number 1-8 in bits 28-31 and the 16-bit sample in bits 8-23.
constexpr int32_t AUDIO_BLOCK_TYPE_CARD = 47;

// The block record of the audio ring: owned by the audio grab worker and
// lent to the saver and back.
struct AudioBlockDescriptor {
    std::vector<uint8_t> data;  // twice the capacity
    int32_t capacity = 0;       // the source's block size; asked for per read
    int32_t count = 0;          // bytes the read delivered (at most capacity); what the saver writes
    uint32_t flags = 0;         // AUDIO_BLOCK_*
    uint32_t status = 0;        // block status of the read
    int32_t channels = 8;
    int32_t bitsPerSample = 16;
    int32_t sampleRate = 44100;  // Hz
    int32_t blockType = AUDIO_BLOCK_TYPE_CARD;
};

}  // namespace trv
