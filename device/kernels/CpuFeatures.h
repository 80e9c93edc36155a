#pragma once

namespace trv::dev {

namespace kernels {

// True when the processor runs AVX2 code; asked once, then cached.
bool CpuHasAvx2();
// True when the processor runs AVX-512 F and BW code with the VBMI byte
// permutes; asked once, then cached.
bool CpuHasAvx512Vbmi();

// For kernel variants that run everywhere.
inline bool AlwaysAvailable()
{
    return true;
}

}  // namespace kernels

}  // namespace trv::dev
