#pragma once
// Makes the connection of a source: one per input kind and source kind.
#include "device/connection/Connection_TRV.h"

#include <memory>

namespace trv::dev {

class CaptureDevice;

// Null for a pair no input has.
std::unique_ptr<Connection_TRV> CreateConnection_TRV04(int inputType, int sourceType, CaptureDevice* device);

}  // namespace trv::dev
