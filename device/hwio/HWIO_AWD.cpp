#include "device/hwio/HWIO_AWD.h"

void HWIO_AWD::SetWindow(const ActiveWindow& w)
{
    MutexRequest lock(&mutex);
    Write(AWD_X_START, static_cast<uint32_t>(w.hStart));
    Write(AWD_X_ACTIVE, static_cast<uint32_t>(w.width));
    Write(AWD_EVEN_Y_START, static_cast<uint32_t>(w.vStartEven));
    Write(AWD_ODD_Y_START, static_cast<uint32_t>(w.vStartOdd));
    Write(AWD_EVEN_Y_ACTIVE, static_cast<uint32_t>(w.height));
}
