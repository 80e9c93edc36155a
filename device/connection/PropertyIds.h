#pragma once
// Property ids, groups and value sets come from the public header; the
// access modes of Connection_TRV::PropertyIo are the library's own.
#include "trvapi32_props.h"
#include "device/hwio/HardwareRecords.h"

// Access modes of Connection_TRV::PropertyIo.
#define PROP_MODE_GET 2
#define PROP_MODE_SET 3

namespace trv::dev {

}  // namespace trv::dev
