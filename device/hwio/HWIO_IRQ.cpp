#include "device/hwio/HWIO_IRQ.h"

#include "trvapi32_errors.h"

int HWIO_IRQ::SetBit(unsigned n)
{
    if (n > 31)
        return ERR_INVALID_PARAMETER;
    MutexRequest lock(&mutex);
    Write(kSetRegister, 1u << n);
    return 0;
}

int HWIO_IRQ::ClearBit(unsigned n)
{
    if (n > 31)
        return ERR_INVALID_PARAMETER;
    MutexRequest lock(&mutex);
    if (Read(kSetRegister) & (1u << n))
        Write(kClearRegister, 1u << n);
    return 0;
}
