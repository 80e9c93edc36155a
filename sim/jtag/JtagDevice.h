#pragma once
#include "sim/jtag/TapState.h"

#include <cstdint>

namespace sim {

// One device of a JTAG chain as the chain drives it: the chain runs the TAP
// controller and tells every device what the shared TMS/TCK did.
class JtagDevice {
public:
    virtual ~JtagDevice() = default;
    virtual unsigned irLength() const = 0;
    // Test-Logic-Reset: the device selects IDCODE (or BYPASS) again.
    virtual void reset() = 0;
    virtual void captureIr() = 0;
    virtual int shiftIr(int tdi) = 0;  // returns the bit leaving towards TDO
    virtual int irOut() const = 0;
    virtual void updateIr() = 0;
    virtual void captureDr() = 0;
    virtual int shiftDr(int tdi) = 0;
    virtual int drOut() const = 0;
    virtual void updateDr() = 0;
    // A rising TCK edge in Run-Test/Idle.
    virtual void idleClock() = 0;
};

}  // namespace sim
