#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "sim/core/I2cTarget.h"

namespace sim {

// Faults a test can put on a bus.
struct I2cFaults {
    bool stuck = false;              // the master never finishes a command
    bool refuseStart = false;        // a start condition is never granted
    std::set<uint8_t> nakAddresses;  // address bytes nobody acknowledges
    int nakDataByte = -1;            // the n-th data byte written from now (0-based) is refused; -1 off
};

// One I2C bus: the devices on it and the transaction in progress. A device
// may be reachable only while a condition holds (an input's EDID path).
class I2cBus {
public:
    void attach(std::shared_ptr<I2cTarget> target, std::function<bool()> connected = {});
    I2cFaults& faults() { return faults_; }

    void start();
    bool write(uint8_t byte);  // true: acknowledged
    uint8_t read();
    void masterAck(bool ack);
    void stop();
    bool started() const { return started_; }

private:
    struct Slot {
        std::shared_ptr<I2cTarget> target;
        std::function<bool()> connected;
    };
    bool isConnected(const Slot& s) const { return !s.connected || s.connected(); }

    std::vector<Slot> slots_;
    I2cFaults faults_;
    bool started_ = false;
    bool expectAddress_ = false;
    bool reading_ = false;
    I2cTarget* current_ = nullptr;
};

}  // namespace sim
