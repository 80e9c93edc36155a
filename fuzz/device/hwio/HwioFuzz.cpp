// Feeds arbitrary card answers (mailbox reply headers and payloads, I2C
// status, data and acknowledge bits, event FIFO words) to the library's
// register blocks: nothing may crash, and every result is a documented code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "device/hwio/HWIO_ARB.h"
#include "device/hwio/HWIO_CRC.h"
#include "device/hwio/HWIO_EventLog.h"
#include "device/hwio/HWIO_IMF.h"
#include "device/hwio/HWIO_NiosCMD.h"
#include "device/hwio/DetectEdidEeprom.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "trvapi32_errors.h"

using namespace trv::dev;

namespace {

class FuzzWindow final : public RegisterWindow {
public:
    FuzzWindow(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t next8() { return pos_ < size_ ? data_[pos_++] : 0xFF; }
    uint32_t next32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(next8()) << (8 * i);
        return v;
    }
    bool done() const { return pos_ >= size_; }

    uint32_t read32(uint32_t offset) override
    {
        if (offset == 0xF100) {
            // Mostly answer the request just made, so the reply parsing runs.
            uint8_t how = next8();
            if (how & 1)
                return next8() | (static_cast<uint32_t>(sequence_) << 24);
        }
        return next32();
    }
    void write32(uint32_t offset, uint32_t value) override
    {
        if (offset == 0xF000)
            sequence_ = static_cast<uint8_t>(value >> 24);
    }
    uint32_t size() const override { return 0x20000; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t sequence_ = 0;
};

void Expect(int rc, std::initializer_list<int> allowed)
{
    for (int a : allowed)
        if (rc == a)
            return;
    std::fprintf(stderr, "unexpected result %d\n", rc);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    trv::ManualTime time;
    trv::ScopedTime scoped(&time, &time);
    auto window = std::make_shared<FuzzWindow>(data, size);
    HWIO_NiosCMD nios(window);
    HWIO_I2C1 i2c(window);
    HWIO_IRQ irq(window);
    HWIO_EventLog events(window);
    HWIO_IMF imf(window);
    HWIO_CRC crc(window);
    HWIO_ARB arb(window);
    Class_I2C_Device_AT24C04 at(&i2c, &irq);
    Class_I2C_Device_CAT24C208 cat(&i2c, &irq);
    const std::initializer_list<int> mailboxCodes = {0, ERR_HW_TIMEOUT, ERR_HW_NAK, ERR_HW_PACKET_CORRUPTED};
    const std::initializer_list<int> i2cCodes = {0, ERR_HW_TIMEOUT, ERR_HW_NAK, ERR_HW_CONFLICT, ERR_HW_NOT_READY};
    uint8_t block[128] = {};
    uint8_t packet[34];
    int operations = 0;
    while (!window->done() && operations++ < 64) {
        switch (window->next8() % 12) {
            case 0: {
                uint32_t v[2];
                Expect(nios.GetVersions(v), mailboxCodes);
                break;
            }
            case 1:
                // The result is the processor's status word itself, any value.
                nios.WriteControl(window->next8());
                break;
            case 2: {
                AudioStatus a;
                Expect(nios.ReadAudioStatus(&a), mailboxCodes);
                break;
            }
            case 3:
                Expect(nios.ReadBlock(window->next8(), window->next8() % 35, packet), mailboxCodes);
                break;
            case 4: {
                LinkStatus l;
                Expect(nios.ReadLinkStatus(&l), mailboxCodes);
                break;
            }
            case 5: {
                int length = window->next8() + window->next8();
                uint8_t out[510];
                int rc = nios.ReceiveReply(length, out);
                Expect(rc, length > 252 ? std::initializer_list<int>{ERR_INVALID_PARAMETER} : mailboxCodes);
                break;
            }
            case 6: {
                uint8_t b = 0;
                Expect(i2c.Start(), i2cCodes);
                Expect(i2c.WriteByte(window->next8()), i2cCodes);
                Expect(i2c.ReadByte(b), i2cCodes);
                Expect(i2c.Stop(), i2cCodes);
                break;
            }
            case 7:
                if (window->next8() & 1)
                    Expect(at.ReadBlock(window->next8() % 3, block), {0, ERR_HW_TIMEOUT, ERR_HW_NAK, ERR_HW_CONFLICT,
                                                                      ERR_HW_NOT_READY, ERR_UNSUPPORTED_EDID_BLOCK});
                else
                    Expect(at.WriteBlock(window->next8() % 3, block), {0, ERR_HW_TIMEOUT, ERR_HW_NAK, ERR_HW_CONFLICT,
                                                                       ERR_HW_NOT_READY, ERR_UNSUPPORTED_EDID_BLOCK});
                break;
            case 8:
                if (window->next8() & 1)
                    Expect(cat.ReadBlock(window->next8() % 4, block), i2cCodes);
                else
                    Expect(cat.WriteBlock(window->next8() % 4, block), i2cCodes);
                break;
            case 9: {
                std::unique_ptr<Class_I2C_Device_24C_Series> found;
                int rc = DetectEdidEeprom(&i2c, &irq, found);
                Expect(rc, i2cCodes);
                if ((rc == 0) != (found != nullptr))
                    std::abort();
                break;
            }
            case 10: {
                uint32_t dst[64];
                bool overflow = false;
                int maxWords = window->next8() % 20;
                int rc = events.ReadRecord(overflow, maxWords, dst);
                if (rc > maxWords || (rc < 0 && rc != ERR_CAPTURE_HALTED))
                    std::abort();
                if (rc == ERR_CAPTURE_HALTED && window->next8() & 1)
                    events.Clear();
                break;
            }
            case 11: {
                imf.GetPixelClock();
                ActiveWindow w{};
                imf.GetActiveWindow(w);
                uint32_t r, g, b, t, frames;
                Expect(crc.ReadFrameCrc(r, g, b), {0, ERR_HW_TIMEOUT});
                Expect(crc.ReadCounters(r, g, b, t, frames), {0, ERR_HW_TIMEOUT});
                int mb = arb.GetMemorySize();
                if (mb != 0 && mb != 256 && mb != 1024 && mb != 2048 && mb != 4096)
                    std::abort();
                arb.ReadStatus();
                break;
            }
        }
    }
    return 0;
}
