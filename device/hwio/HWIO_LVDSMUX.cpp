#include "device/hwio/HWIO_LVDSMUX.h"

void HWIO_LVDSMUX::SetMapping(int colorDepth, const int32_t codes[kCells])
{
    MutexRequest lock(&mutex);
    for (uint32_t reg = 0x010; reg <= 0x0FC; reg += 4)
        Write(reg, kCells);
    for (int lane = 0; lane < 5; ++lane) {
        for (int bit = 0; bit < 7; ++bit) {
            int c = 7 * lane + bit;
            int code = codes[c];
            uint32_t cell = static_cast<uint32_t>(c);
            if (code == 0 || code == 1 || code == 2) {
                Write(0x010 + 4 * static_cast<uint32_t>(code), cell);
                continue;
            }
            uint32_t colourBase;
            int n;
            if (code >= 16 && code <= 27) {
                colourBase = 0x050;
                n = code - 16;
            } else if (code >= 32 && code <= 43) {
                colourBase = 0x090;
                n = code - 32;
            } else if (code >= 48 && code <= 59) {
                colourBase = 0x0D0;
                n = code - 48;
            } else {
                continue;
            }
            // The colour's bits sit at the top of a 12-bit output.
            int r = 12 - colorDepth + n;
            if (r >= 0 && r < 12)
                Write(colourBase + 4 * static_cast<uint32_t>(r), cell);
        }
    }
}
