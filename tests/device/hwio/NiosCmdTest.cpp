#include <cstring>
#include <thread>

#include "device/hwio/HWIO_NiosCMD.h"
#include "tests/device/hwio/HwioFixture.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

class NiosCmdTest : public HwioFixture {
protected:
    void SetUp() override
    {
        open(kKsto);
        nios = std::make_unique<HWIO_NiosCMD>(bar2);
    }
    sim::MailboxFaults& faults() { return card->mailbox().faults(); }
    std::unique_ptr<HWIO_NiosCMD> nios;
};

TEST_F(NiosCmdTest, VersionsComeFromTheCard)
{
    uint32_t v[2] = {};
    ASSERT_EQ(nios->GetVersions(v), 0);
    EXPECT_EQ(v[0], 0x00150002u);
    EXPECT_EQ(v[1], 0x00020001u);
}

TEST_F(NiosCmdTest, SequenceWrapsFrom255To0)
{
    nios->sequence = 254;
    uint32_t v[2];
    ASSERT_EQ(nios->GetVersions(v), 0);
    EXPECT_EQ(nios->sequence, 255);
    ASSERT_EQ(nios->GetVersions(v), 0);
    EXPECT_EQ(nios->sequence, 0);
    ASSERT_EQ(card->mailbox().requests().size(), 2u);
    EXPECT_EQ(card->mailbox().requests()[1].first, 0);
}

TEST_F(NiosCmdTest, ReplyMatchingOnThe100thReadIsAcceptedOneLaterIsNot)
{
    uint32_t v[2] = {};
    faults().replyDelayReads = 99;
    int64_t before = elapsedMs();
    EXPECT_EQ(nios->GetVersions(v), 0);
    EXPECT_EQ(elapsedMs() - before, 99 * 2);

    faults().replyDelayReads = 100;
    before = elapsedMs();
    EXPECT_EQ(nios->GetVersions(v), ERR_HW_TIMEOUT);
    EXPECT_EQ(elapsedMs() - before, 99 * 2);
}

TEST_F(NiosCmdTest, FaultyRepliesGiveTheirCodesAndLeaveTheOutputAlone)
{
    struct Case {
        const char* name;
        int sim::MailboxFaults::*fault;
        int expected;
    };
    const Case cases[] = {
        {"silence", &sim::MailboxFaults::silence, ERR_HW_TIMEOUT},
        {"stale sequence", &sim::MailboxFaults::staleSequence, ERR_HW_TIMEOUT},
        {"status 2", &sim::MailboxFaults::refuse, ERR_HW_NAK},
        {"wrong length", &sim::MailboxFaults::wrongLength, ERR_HW_PACKET_CORRUPTED},
    };
    for (const Case& c : cases) {
        faults().*(c.fault) = 1;
        uint32_t v[2] = {0xAAAA, 0xBBBB};
        EXPECT_EQ(nios->GetVersions(v), c.expected) << c.name;
        EXPECT_EQ(v[0], 0xAAAAu) << c.name;
        EXPECT_EQ(v[1], 0xBBBBu) << c.name;
        // The next request is answered again.
        EXPECT_EQ(nios->GetVersions(v), 0) << c.name;
    }
}

TEST_F(NiosCmdTest, VersionsReplyOfNinePayloadBytesIsCorrupt)
{
    faults().wrongLength = 1;
    faults().lengthDelta = -3;  // header byte 0 = 13
    uint32_t v[2];
    EXPECT_EQ(nios->GetVersions(v), ERR_HW_PACKET_CORRUPTED);
}

TEST_F(NiosCmdTest, RefusedStatusWinsOverWrongLength)
{
    faults().refuse = 1;
    faults().wrongLength = 1;
    AudioStatus a{};
    EXPECT_EQ(nios->ReadAudioStatus(&a), ERR_HW_NAK);
}

TEST_F(NiosCmdTest, LinkStatusDecodesDepthAnd3dFormat)
{
    card->processorData().link.format = 0x2C;
    card->processorData().link.structure3d = 6;
    card->processorData().link.flags = 0x02;
    LinkStatus l{};
    ASSERT_EQ(nios->ReadLinkStatus(&l), 0);
    EXPECT_EQ(l.linkBitsPerColor, 12);
    EXPECT_EQ(l.link3dFormat, 2);
    EXPECT_EQ(l.linkColorFormat, 0);
    EXPECT_EQ(l.linkInterlaced, 1);
    EXPECT_EQ(l.linkVideoValid, 1);
    EXPECT_EQ(l.linkFrameRate, 600);
    EXPECT_EQ(l.linkPixelClock, 148500);
    EXPECT_EQ(l.linkWidth, 1920);
    EXPECT_EQ(l.linkHeight, 1080);
}

TEST_F(NiosCmdTest, ThreeDFormatTable)
{
    const struct {
        uint8_t format, structure;
        int expected;
    } rows[] = {{0x20, 0, 1}, {0x20, 6, 2}, {0x20, 8, 3}, {0x20, 3, 4}, {0x20, 5, 0}, {0x00, 6, 0}};
    for (auto r : rows) {
        uint8_t reply[17] = {};
        reply[5] = r.format;
        reply[16] = r.structure;
        EXPECT_EQ(DecodeLinkStatus(reply).link3dFormat, r.expected) << int(r.structure);
    }
}

TEST_F(NiosCmdTest, AudioStatusAndControl)
{
    card->processorData().audio = sim::AudioStatusReport{0, 8, 24, 96000};
    AudioStatus a{};
    ASSERT_EQ(nios->ReadAudioStatus(&a), 0);
    EXPECT_EQ(a.audioStatusFlag, 1);
    EXPECT_EQ(a.audioChannels, 8);
    EXPECT_EQ(a.audioBitsPerSample, 24);
    EXPECT_EQ(a.audioSampleRate, 96000);
    card->processorData().audio.flags = 1;
    ASSERT_EQ(nios->ReadAudioStatus(&a), 0);
    EXPECT_EQ(a.audioStatusFlag, 0);

    EXPECT_EQ(nios->WriteControl(1), 0);
    EXPECT_EQ(card->processorData().control, 1);
}

TEST_F(NiosCmdTest, ReadBlockCopiesOnlyTheDataBytes)
{
    std::vector<uint8_t> avi(17);
    for (size_t i = 0; i < avi.size(); ++i)
        avi[i] = static_cast<uint8_t>(0x10 + i);
    card->processorData().packets[130] = avi;
    uint8_t out[34];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(nios->ReadBlock(130, 17, out), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 17), avi);
    EXPECT_EQ(out[17], 0xEE);
    // A selector the processor does not know is refused.
    EXPECT_EQ(nios->ReadBlock(99, 17, out), ERR_HW_NAK);
}

TEST_F(NiosCmdTest, RequestPayloadIsZeroFilledAndHeaderWrittenLast)
{
    for (uint32_t off = 0xF004; off < 0xF100; off += 4)
        bar2->write32(off, 0xFFFFFFFFu);
    card->accessLog().setEnabled(true);
    const uint8_t payload[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(nios->SendRequest(5, payload), 0);
    auto log = card->accessLog().entries();
    // The reply header is read first, for the number it shows.
    ASSERT_EQ(log.size(), 65u);
    EXPECT_FALSE(log[0].write);
    EXPECT_EQ(log[0].offset, 0xF100u);
    log.erase(log.begin());
    EXPECT_EQ(log.back().offset, 0xF000u);
    EXPECT_EQ(log.back().value, (9u | (static_cast<uint32_t>(nios->sequence) << 24)));
    EXPECT_EQ(log[0].value, 0x04030201u);
    EXPECT_EQ(log[1].value, 0x05u);
    for (size_t i = 2; i < 63; ++i)
        EXPECT_EQ(log[i].value, 0u) << i;
}

TEST_F(NiosCmdTest, ANewMailboxNeverTakesTheLastReplyForItsOwn)
{
    // The last reply, to another mailbox object, carries sequence 10; a new
    // object whose next number would be 10 must not read it as its answer.
    nios->sequence = 9;
    uint32_t v[2] = {};
    ASSERT_EQ(nios->GetVersions(v), 0);
    card->processorData().link.width = 2560;
    HWIO_NiosCMD next(bar2);
    next.sequence = 9;
    LinkStatus link{};
    ASSERT_EQ(next.ReadLinkStatus(&link), 0);
    EXPECT_EQ(link.linkWidth, 2560);
    EXPECT_EQ(next.sequence, 11) << "the number the reply frame showed is skipped";
    ASSERT_EQ(next.ReadLinkStatus(&link), 0);
    EXPECT_EQ(next.sequence, 12);
}

TEST_F(NiosCmdTest, RequestsTooLongForTheLengthByteAreRefused)
{
    uint8_t big[252] = {};
    EXPECT_EQ(nios->SendRequest(252, big), ERR_INVALID_PARAMETER);
    EXPECT_EQ(nios->SendRequest(-1, big), ERR_INVALID_PARAMETER);
    EXPECT_TRUE(card->mailbox().requests().empty());
    EXPECT_EQ(nios->SendRequest(251, big), 0);
    EXPECT_EQ(bar2->read32(0xF000) & 0xFF, 255u);
}

TEST_F(NiosCmdTest, ShortReplyIntoLongExpectationCopiesOnlyWhatCame)
{
    // The reply claims 4 payload bytes where the command expects 12.
    faults().wrongLength = 1;
    faults().lengthDelta = -8;
    uint8_t request[4] = {16, 0, 0, 0};
    ASSERT_EQ(nios->SendRequest(4, request), 0);
    uint8_t out[12];
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(nios->ReceiveReply(12, out), ERR_HW_PACKET_CORRUPTED);
    EXPECT_EQ(out[4], 0x5A);
}

TEST_F(NiosCmdTest, CommandsOfSeveralThreadsNeverInterleave)
{
    card->processorData().link.width = 3840;
    auto versions = [this](int* failures) {
        for (int i = 0; i < 200; ++i) {
            uint32_t v[2] = {};
            if (nios->GetVersions(v) != 0 || v[0] != 0x00150002u)
                ++*failures;
        }
    };
    auto links = [this](int* failures) {
        for (int i = 0; i < 200; ++i) {
            LinkStatus l{};
            if (nios->ReadLinkStatus(&l) != 0 || l.linkWidth != 3840)
                ++*failures;
        }
    };
    int f1 = 0, f2 = 0;
    std::thread a(versions, &f1);
    std::thread b(links, &f2);
    a.join();
    b.join();
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
    EXPECT_EQ(card->mailbox().requests().size(), 400u);
}

}  // namespace

}  // namespace trv::dev
