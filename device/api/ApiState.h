#pragma once
#include "device/system/SystemManager.h"

namespace trv::dev {

// The library-wide state behind the API: the one system manager, made by
// the first successful initialisation and destroyed by uninitialisation,
// both serialised by the API mutex (which nothing else takes).
SystemManager* CurrentManager() noexcept;
int ApiInitialize() noexcept;
void ApiUninitialize() noexcept;

}  // namespace trv::dev
