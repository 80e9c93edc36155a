#include "sim/core/MailboxBlock.h"

#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kStatusOk = 0;
constexpr uint32_t kStatusRefused = 2;

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

MailboxBlock::MailboxBlock(Versions versions, std::shared_ptr<CardProcessorData> data)
    : versions_(std::move(versions)), data_(std::move(data))
{
}

bool MailboxBlock::take(int& count)
{
    if (count == 0)
        return false;
    if (count > 0)
        --count;
    return true;
}

uint32_t MailboxBlock::read32(uint32_t offset)
{
    if (offset >= kSize)
        return 0xFFFFFFFFu;
    if (offset == kReplyHeader && pending_) {
        if (delayLeft_ > 0) {
            --delayLeft_;
        } else {
            // Payload first, header last, as the processor writes them.
            std::memcpy(&frames_[kReplyPayload / 4], pendingPayload_, sizeof pendingPayload_);
            frames_[kReplyHeader / 4] = pendingHeader_;
            pending_ = false;
        }
    }
    return frames_[offset / 4];
}

void MailboxBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset >= kSize)
        return;
    frames_[offset / 4] = value;
    if (offset == kRequestHeader)
        handleRequest(value);
}

void MailboxBlock::handleRequest(uint32_t header)
{
    uint8_t sequence = static_cast<uint8_t>(header >> 24);
    int length = static_cast<int>(header & 0xFF) - 4;
    uint8_t payload[252];
    std::memcpy(payload, &frames_[kRequestPayload / 4], sizeof payload);
    uint32_t command =
        length >= 4 ? (payload[0] | (payload[1] << 8) | (payload[2] << 16) | (static_cast<uint32_t>(payload[3]) << 24))
                    : 0xFFFFFFFFu;
    requests_.emplace_back(sequence, command);

    std::vector<uint8_t> reply;
    bool refuse = take(faults_.refuse);
    PutU32(reply, kStatusOk);
    switch (command) {
        case 16: {
            uint32_t fpga = 0, firmware = 0;
            versions_(fpga, firmware);
            PutU32(reply, fpga);
            PutU32(reply, firmware);
            break;
        }
        case 21:
            if (length < 5)
                refuse = true;
            else
                data_->setControl(payload[4]);
            break;
        case 22: {
            AudioStatusReport a = data_->audioStatus();
            reply.push_back(a.flags);
            reply.push_back(a.channels);
            reply.push_back(a.bitsPerSample);
            reply.push_back(0);
            PutU32(reply, a.sampleRate);
            break;
        }
        case 23: {
            std::vector<uint8_t> data;
            if (length < 5 || !data_->packet(payload[4], data)) {
                refuse = true;
                break;
            }
            reply.push_back(0);
            reply.insert(reply.end(), data.begin(), data.end());
            break;
        }
        case 24: {
            LinkStatusReport l = data_->linkStatus();
            reply.push_back(l.flags);
            reply.push_back(l.format);
            PutU16(reply, l.frameRate10);
            PutU32(reply, l.pixelClockKHz);
            PutU16(reply, l.width);
            PutU16(reply, l.height);
            reply.push_back(l.structure3d);
            break;
        }
        default:
            refuse = true;
            break;
    }
    if (refuse) {
        reply.assign(4, 0);
        reply[0] = kStatusRefused;
    }
    if (reply.size() > 252)
        reply.resize(252);

    if (take(faults_.silence)) {
        pending_ = false;
        return;
    }
    int replyLength = static_cast<int>(reply.size()) + 4;
    if (take(faults_.wrongLength))
        replyLength += faults_.lengthDelta;
    uint8_t answered = take(faults_.staleSequence) ? static_cast<uint8_t>(sequence - 1) : sequence;
    std::memset(pendingPayload_, 0, sizeof pendingPayload_);
    for (size_t i = 0; i < reply.size(); ++i)
        pendingPayload_[i / 4] |= static_cast<uint32_t>(reply[i]) << (8 * (i % 4));
    pendingHeader_ = static_cast<uint32_t>(replyLength & 0xFF) | (static_cast<uint32_t>(answered) << 24);
    delayLeft_ = faults_.replyDelayReads > 0 ? faults_.replyDelayReads : 0;
    pending_ = true;
}

void MailboxBlock::reset()
{
    std::memset(frames_, 0, sizeof frames_);
    pending_ = false;
    delayLeft_ = 0;
}

}  // namespace sim
