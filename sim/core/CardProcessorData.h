#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// What the card processor reports about the input: link status, audio status
// and captured packets. The bench fills a StaticProcessorData from its
// configuration; a video source model replaces it with one that follows the
// signal (SimCard::setProcessorData).
struct LinkStatusReport {
    uint8_t flags = 0x03;        // bit 0 set: progressive; bit 1: video valid
    uint8_t format = 0x04;       // bits 0-1 colour format, 2-3 depth code, 5 3D, 6 flag, 7 AV mute
    uint16_t frameRate10 = 600;  // 0.1 Hz
    uint32_t pixelClockKHz = 148500;
    uint16_t width = 1920;
    uint16_t height = 1080;
    uint8_t structure3d = 0;
};

struct AudioStatusReport {
    uint8_t flags = 0;  // bit 0 set: no audio
    uint8_t channels = 2;
    uint8_t bitsPerSample = 16;
    uint32_t sampleRate = 48000;
};

class CardProcessorData {
public:
    virtual ~CardProcessorData() = default;
    virtual LinkStatusReport linkStatus() = 0;
    virtual AudioStatusReport audioStatus() = 0;
    // Data bytes of a captured packet; false when the selector is unknown.
    virtual bool packet(uint8_t selector, std::vector<uint8_t>& data) = 0;
    // NIOS "write byte": the HDMI/DVI card's active input (0 HDMI, 1 DVI).
    virtual void setControl(uint8_t value) = 0;
};

class StaticProcessorData final : public CardProcessorData {
public:
    // Data lengths of the packets the processor captures, by selector.
    static int packetLength(uint8_t selector);

    LinkStatusReport link;
    AudioStatusReport audio;
    std::map<uint8_t, std::vector<uint8_t>> packets;  // missing: zeros of the packet's length
    int control = -1;

    LinkStatusReport linkStatus() override { return link; }
    AudioStatusReport audioStatus() override { return audio; }
    bool packet(uint8_t selector, std::vector<uint8_t>& data) override;
    void setControl(uint8_t value) override { control = value; }
};

}  // namespace sim
