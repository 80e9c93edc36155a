#pragma once
#include <cstdint>

namespace trv::dev {

// What a capture thread needs of one card's hardware object: the DMA read
// of one block and the arbiter's status bits after it.
class CaptureHardware {
public:
    virtual ~CaptureHardware() = default;
    // Reads one block into the whole buffer (payload and 32-byte trailer);
    // 0 or a positive count on success, else an ERR_* code.
    virtual int ReadBlock(uint8_t* buffer, int size) = 0;
    virtual int ReadCaptureStatus() = 0;
};

}  // namespace trv::dev
