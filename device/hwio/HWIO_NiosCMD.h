#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

enum NiosCommand : uint32_t {
    NIOS_CMD_GET_VERSIONS = 16,
    NIOS_CMD_WRITE_BYTE = 21,
    NIOS_CMD_READ_AUDIO_STATUS = 22,
    NIOS_CMD_READ_BLOCK = 23,
    NIOS_CMD_READ_LINK_STATUS = 24,
};

struct AudioStatus {
    int32_t audioStatusFlag;
    int32_t audioChannels;
    int32_t audioBitsPerSample;
    int32_t audioSampleRate;
};

struct LinkStatus {
    int32_t linkInterlaced;
    int32_t linkVideoValid;
    int32_t linkFrameRate;
    int32_t linkColorFormat;
    int32_t linkBitsPerColor;
    int32_t linkAvMute;
    int32_t linkPixelClock;
    int32_t linkWidth;
    int32_t linkHeight;
    int32_t linkFlag6;
    int32_t link3dFormat;
};

// The card processor's mailbox: a request frame at 0x0F000 and a reply frame
// at 0x0F100, each a header word and 63 payload words. A reply is matched to
// its request only by the sequence number in header byte 3.
class HWIO_NiosCMD final : public HWIO {
public:
    static constexpr uint32_t kRequestHeader = 0x000;
    static constexpr uint32_t kRequestPayload = 0x004;
    static constexpr uint32_t kReplyHeader = 0x100;
    static constexpr uint32_t kReplyPayload = 0x104;
    static constexpr int kPayloadBytes = 252;
    // The header's length byte holds payload length + 4.
    static constexpr int kMaxRequestLength = 251;

    explicit HWIO_NiosCMD(std::shared_ptr<RegisterWindow> window);

    // length 0 to 251; -2 for a longer or negative length (nothing sent).
    int SendRequest(int length, const void* payload);
    // 0, -22 (no reply), -23 (refused), -31 (wrong length); length is the
    // reply payload length the command expects (0 to 252).
    int ReceiveReply(int length, void* out);

    int GetVersions(uint32_t out[2]);
    int WriteControl(uint8_t value);
    int ReadAudioStatus(AudioStatus* out);
    // out must hold dataLength bytes (34 for every packet the library reads).
    int ReadBlock(uint8_t selector, int dataLength, uint8_t* out);
    int ReadLinkStatus(LinkStatus* out);

    uint8_t sequence;

private:
    // One request and its reply, under the block mutex.
    int Exchange(const uint8_t* request, int requestLength, int replyLength, uint8_t* reply);
};

// Decoding of the reply payloads, exposed for tests.
AudioStatus DecodeAudioStatus(const uint8_t reply[12]);
LinkStatus DecodeLinkStatus(const uint8_t reply[17]);
