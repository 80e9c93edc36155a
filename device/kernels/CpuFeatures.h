#pragma once

namespace trv::dev {

namespace kernels {

// True when the processor runs AVX2 code; asked once, then cached.
bool CpuHasAvx2();

// For kernel variants that run everywhere.
inline bool AlwaysAvailable()
{
    return true;
}

}  // namespace kernels

}  // namespace trv::dev
