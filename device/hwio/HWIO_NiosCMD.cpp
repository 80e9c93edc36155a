#include "device/hwio/HWIO_NiosCMD.h"

#include <chrono>
#include <cstring>
#include <random>

#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint32_t kStatusRefused = 2;

}  // namespace

HWIO_NiosCMD::HWIO_NiosCMD(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x0F000)
{
    std::minstd_rand rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    sequence = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(rng));
}

int HWIO_NiosCMD::SendRequest(int length, const void* payload)
{
    if (length < 0 || length > kMaxRequestLength || (length > 0 && !payload))
        return ERR_INVALID_PARAMETER;
    MutexRequest lock(&mutex);
    uint8_t buffer[kPayloadBytes] = {};
    if (length > 0)
        std::memcpy(buffer, payload, static_cast<size_t>(length));
    sequence = static_cast<uint8_t>(sequence + 1);
    // The reply frame still shows the last reply until the processor answers.
    // When that reply carries the number this request is about to use (a
    // mailbox object made after another one, each starting at its own random
    // number), it would be taken for the answer: skip that number.
    if ((Read(kReplyHeader) >> 24) == sequence)
        sequence = static_cast<uint8_t>(sequence + 1);
    for (int i = 0; i < kPayloadBytes / 4; ++i)
        Write(kRequestPayload + 4 * static_cast<uint32_t>(i), GetU32(buffer + 4 * i));
    // The header goes last: writing it hands the request to the processor.
    Write(kRequestHeader, static_cast<uint32_t>(length + 4) | (static_cast<uint32_t>(sequence) << 24));
    return 0;
}

int HWIO_NiosCMD::ReceiveReply(int length, void* out)
{
    if (length < 0 || length > kPayloadBytes || (length > 0 && !out))
        return ERR_INVALID_PARAMETER;
    MutexRequest lock(&mutex);
    uint32_t header = Read(kReplyHeader);
    int reads = 1;
    while ((header >> 24) != sequence) {
        if (reads == 100)
            return ERR_HW_TIMEOUT;
        header = Read(kReplyHeader);
        ++reads;
        trv::SleepMs(2);
    }
    // The whole frame's room, whatever the reply claims.
    uint8_t frame[kPayloadBytes] = {};
    int words = (length + 3) / 4;
    for (int i = 0; i < words; ++i)
        PutU32(frame + 4 * i, Read(kReplyPayload + 4 * static_cast<uint32_t>(i)));
    int replyLength = static_cast<int>(header & 0xFF) - 4;
    int n = replyLength < length ? replyLength : length;
    uint8_t* dst = static_cast<uint8_t*>(out);
    if (n > 0)
        std::memcpy(dst, frame, static_cast<size_t>(n));
    // The status word as the caller's buffer now holds it.
    uint8_t status[4] = {};
    if (length > 0)
        std::memcpy(status, dst, static_cast<size_t>(length < 4 ? length : 4));
    if (GetU32(status) == kStatusRefused)
        return ERR_HW_NAK;
    if (replyLength != length)
        return ERR_HW_PACKET_CORRUPTED;
    return 0;
}

int HWIO_NiosCMD::Exchange(const uint8_t* request, int requestLength, int replyLength, uint8_t* reply)
{
    MutexRequest lock(&mutex);
    int rc = SendRequest(requestLength, request);
    if (rc < 0)
        return rc;
    return ReceiveReply(replyLength, reply);
}

int HWIO_NiosCMD::GetVersions(uint32_t out[2])
{
    if (!out)
        return ERR_INVALID_PARAMETER;
    uint8_t request[4];
    PutU32(request, NIOS_CMD_GET_VERSIONS);
    uint8_t reply[12] = {};
    int rc = Exchange(request, 4, 12, reply);
    if (rc < 0)
        return rc;
    out[0] = GetU32(reply + 4);
    out[1] = GetU32(reply + 8);
    return 0;
}

int HWIO_NiosCMD::WriteControl(uint8_t value)
{
    uint8_t request[5];
    PutU32(request, NIOS_CMD_WRITE_BYTE);
    request[4] = value;
    uint8_t reply[4] = {};
    int rc = Exchange(request, 5, 4, reply);
    if (rc < 0)
        return rc;
    return static_cast<int>(GetU32(reply));
}

AudioStatus DecodeAudioStatus(const uint8_t r[12])
{
    AudioStatus a;
    a.audioStatusFlag = (r[4] & 1) == 0 ? 1 : 0;
    a.audioChannels = r[5];
    a.audioBitsPerSample = r[6];
    a.audioSampleRate = static_cast<int32_t>(GetU32(r + 8));
    return a;
}

int HWIO_NiosCMD::ReadAudioStatus(AudioStatus* out)
{
    if (!out)
        return ERR_INVALID_PARAMETER;
    uint8_t request[4];
    PutU32(request, NIOS_CMD_READ_AUDIO_STATUS);
    uint8_t reply[12] = {};
    int rc = Exchange(request, 4, 12, reply);
    if (rc < 0)
        return rc;
    *out = DecodeAudioStatus(reply);
    return 0;
}

int HWIO_NiosCMD::ReadBlock(uint8_t selector, int dataLength, uint8_t* out)
{
    if (dataLength < 0 || dataLength + 5 > kPayloadBytes || (dataLength > 0 && !out))
        return ERR_INVALID_PARAMETER;
    uint8_t request[5];
    PutU32(request, NIOS_CMD_READ_BLOCK);
    request[4] = selector;
    uint8_t reply[kPayloadBytes] = {};
    int rc = Exchange(request, 5, dataLength + 5, reply);
    if (rc < 0)
        return rc;
    if (dataLength > 0)
        std::memcpy(out, reply + 5, static_cast<size_t>(dataLength));
    return 0;
}

LinkStatus DecodeLinkStatus(const uint8_t r[17])
{
    static constexpr int kBitsPerColor[4] = {6, 8, 10, 12};
    LinkStatus l;
    uint8_t flags = r[4];
    uint8_t format = r[5];
    l.linkInterlaced = (flags & 1) == 0 ? 1 : 0;
    l.linkVideoValid = (flags >> 1) & 1;
    l.linkFrameRate = GetU16(r + 6);
    l.linkColorFormat = format & 3;
    l.linkBitsPerColor = kBitsPerColor[(format >> 2) & 3];
    l.linkAvMute = (format >> 7) & 1;
    l.linkPixelClock = static_cast<int32_t>(GetU32(r + 8));
    l.linkWidth = GetU16(r + 12);
    l.linkHeight = GetU16(r + 14);
    l.linkFlag6 = (format >> 6) & 1;
    l.link3dFormat = 0;
    if (format & (1u << 5)) {
        switch (r[16]) {
            case 0:
                l.link3dFormat = 1;
                break;  // frame packing
            case 6:
                l.link3dFormat = 2;
                break;  // top and bottom
            case 8:
                l.link3dFormat = 3;
                break;  // side by side, half
            case 3:
                l.link3dFormat = 4;
                break;  // side by side, full
            default:
                break;
        }
    }
    return l;
}

int HWIO_NiosCMD::ReadLinkStatus(LinkStatus* out)
{
    if (!out)
        return ERR_INVALID_PARAMETER;
    uint8_t request[4];
    PutU32(request, NIOS_CMD_READ_LINK_STATUS);
    uint8_t reply[20] = {};
    int rc = Exchange(request, 4, 17, reply);
    if (rc < 0)
        return rc;
    *out = DecodeLinkStatus(reply);
    return 0;
}

}  // namespace trv::dev
