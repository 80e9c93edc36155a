#include "device/hwio/HWIO_OWD.h"

int HWIO_OWD::SetWindow(const int32_t p[9])
{
    MutexRequest lock(&mutex);
    auto w = [this](uint32_t reg, int32_t v) { Write(reg, static_cast<uint32_t>(v)); };
    w(0x04, p[0]);
    w(0x0C, p[1]);
    w(0x08, p[2]);
    w(0x10, p[3]);
    w(0x14, p[3] + p[4]);
    w(0x18, p[5]);
    w(0x1C, p[3]);
    w(0x20, p[3] + p[4]);
    w(0x24, p[5]);
    w(0x28, p[6]);
    w(0x2C, p[7]);
    w(0x30, p[8]);
    return 0;
}
