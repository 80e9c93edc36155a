#pragma once
// A physical card as the virtual devices and connections use it: opened and
// closed with its API card, and the few card-wide register services the
// connection base needs.
#include "device/core/DeviceModel.h"

#include <cstdint>
#include <string>

namespace trv::dev {

class VideoCardPort;

class CaptureCard : public CardDevice {
public:
    // 0 or an ERR_* code (-8 when another process holds the card).
    virtual int Open() = 0;
    // Closing a card that is not open does nothing.
    virtual int Close() = 0;
    virtual std::string ProductName() const = 0;
    // The card's free-running timer register; the card must be open.
    virtual uint32_t ReadTimer() = 0;
    // Appends the text dump of the register block groupMask selects, within
    // textSize bytes including the terminating zero.
    virtual void DumpRegisters(unsigned groupMask, char* text, int textSize) = 0;
    // The video registers of the open card; null while it is closed.
    virtual VideoCardPort* VideoPort() = 0;
};

}  // namespace trv::dev
