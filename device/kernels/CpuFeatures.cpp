#include "device/kernels/CpuFeatures.h"

namespace trv::dev {

namespace kernels {

bool CpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace kernels

}  // namespace trv::dev
