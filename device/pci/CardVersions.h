#pragma once
#include <cstdint>
#include <memory>

#include "device/plx/RegisterWindow.h"

namespace trv::dev {

class HWIO_NiosCMD;

// The card processor's mailbox of the card behind a BAR 2 window. One object
// per card, shared by whoever talks to the card processor while it lives (the
// probe and the open card's hardware object), so requests of a re-probe and of
// the open card never interleave and the sequence numbers stay in step.
std::shared_ptr<HWIO_NiosCMD> CardMailbox(const std::shared_ptr<RegisterWindow>& bar2);

// Asks the card processor for the FPGA and firmware versions. 0 on success,
// else the mailbox's code; raises what creating the mailbox raises.
int QueryCardVersions(const std::shared_ptr<RegisterWindow>& bar2, int32_t* fpgaVersion, int32_t* firmwareVersion);

}  // namespace trv::dev
