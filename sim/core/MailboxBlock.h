#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/core/CardProcessorData.h"
#include "sim/core/RegisterBlock.h"

namespace sim {

// Faults of the card processor. Counts: 0 off, n > 0 the next n requests,
// -1 every request.
struct MailboxFaults {
    int silence = 0;      // no reply at all
    int refuse = 0;       // reply status 2
    int wrongLength = 0;  // reply header length off by lengthDelta
    int lengthDelta = -3;
    int staleSequence = 0;  // reply carries the sequence number before the request's
    // Reply header reads that still show the previous header once a request
    // was written (the processor's latency).
    int replyDelayReads = 2;
};

// The card processor behind the mailbox frames (block offset 0x0F000, 0x200
// bytes): request header at 0x000, request payload 0x004-0x0FF, reply header
// at 0x100, reply payload 0x104-0x1FF. Writing the request header hands the
// request over; the reply payload and then its header appear after the
// configured number of header reads.
class MailboxBlock final : public RegisterBlock {
public:
    static constexpr uint32_t kRequestHeader = 0x000;
    static constexpr uint32_t kRequestPayload = 0x004;
    static constexpr uint32_t kReplyHeader = 0x100;
    static constexpr uint32_t kReplyPayload = 0x104;
    static constexpr uint32_t kSize = 0x200;

    using Versions = std::function<void(uint32_t& fpga, uint32_t& firmware)>;

    MailboxBlock(Versions versions, std::shared_ptr<CardProcessorData> data);

    MailboxFaults& faults() { return faults_; }
    void setData(std::shared_ptr<CardProcessorData> data) { data_ = std::move(data); }
    // Requests handled so far, as (sequence, command) pairs.
    const std::vector<std::pair<uint8_t, uint32_t>>& requests() const { return requests_; }

    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override;

private:
    void handleRequest(uint32_t header);
    static bool take(int& count);

    Versions versions_;
    std::shared_ptr<CardProcessorData> data_;
    MailboxFaults faults_;
    uint32_t frames_[kSize / 4] = {};
    bool pending_ = false;
    int delayLeft_ = 0;
    uint32_t pendingHeader_ = 0;
    uint32_t pendingPayload_[63] = {};
    std::vector<std::pair<uint8_t, uint32_t>> requests_;
};

}  // namespace sim
