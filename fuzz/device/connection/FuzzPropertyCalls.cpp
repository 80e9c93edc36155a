// Property and group calls with arbitrary ids, sizes, buffers and values on
// every connection kind: no call may read or write outside the buffer it is
// given, and the connection stays usable.
#include "device/connection/ConnectionFactory.h"
#include "device/connection/InputKinds.h"
#include "device/connection/testing/FakeCaptureCard.h"
#include "device/core/EException.h"
#include "trvapi32_errors.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Ids around the listed ones, so most draws hit a row.
constexpr int kIdBases[] = {0,    2000, 3000, 3100, 4100,  5000,  5100,  6000,  6200,
                            7100, 7110, 7140, 8000, 10000, 11000, 12000, 13000, 13100};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const int inputType = in.Byte() % 9;
    const int sourceType = in.Byte() % 3;
    fakecard::Device device(InputCardCount(inputType));
    device.cards[0]->port.eeproms[inputType] = std::make_unique<fakecard::Eeprom>(in.Byte() & 1 ? 4 : 2);
    std::unique_ptr<Connection_TRV> connection = CreateConnection_TRV04(inputType, sourceType, &device);
    if (!connection)
        return 0;
    connection->Open();
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        const uint8_t op = in.Byte();
        int id = kIdBases[in.Byte() % std::size(kIdBases)] + in.Byte() % 64;
        if (op & 0x80)
            id = in.Int();
        // Errors of the layers below travel as EException; the API turns them into codes.
        try {
            switch (op % 4) {
                case 0:
                case 1: {
                    // The exact size the caller claims, so a write past it is seen.
                    const int claimed = static_cast<int>(in.Byte() % 160) - 8;
                    const bool null = in.Byte() % 8 == 0;
                    std::vector<uint8_t> buffer(claimed > 0 ? static_cast<size_t>(claimed) : 1);
                    for (uint8_t& b : buffer)
                        b = in.Byte();
                    void* p = null ? nullptr : buffer.data();
                    if (op % 4 == 0)
                        connection->GetProperty(id, claimed, p);
                    else
                        connection->SetProperty(id, claimed, p);
                    break;
                }
                case 2:
                    connection->UpdateGroup(id % 20);
                    break;
                default:
                    connection->CommitGroup(id % 20);
                    break;
            }
        } catch (const EException&) {
        }
    }
    return 0;
}
