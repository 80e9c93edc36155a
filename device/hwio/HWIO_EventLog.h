#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

namespace trv::dev {

// Link-event FIFO at 0x0F200 to 0x0F208 (block offset 0x0F000). Records are
// read word by word; the first word carries the record's length in bytes in
// bits 18-23. The card's StreamArbiter serialises the readers.
class HWIO_EventLog final : public HWIO {
public:
    static constexpr uint32_t kControl = 0x200;
    static constexpr uint32_t kLevel = 0x204;
    static constexpr uint32_t kData = 0x208;

    explicit HWIO_EventLog(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x0F000) {}

    // Words written to dst (a whole record), 0 when no whole record is
    // available or it does not fit maxWords, -36 once the FIFO overflowed and
    // a record can no longer be completed (until Clear).
    int ReadRecord(bool& overflowOut, int maxWords, uint32_t* dst);
    int Clear();

    bool overflow = false;
    bool halted = false;
    uint32_t available = 0;
    uint32_t heldWord = 0;
};

}  // namespace trv::dev
