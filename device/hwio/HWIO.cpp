#include "device/hwio/HWIO.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace trv::dev {

namespace {

struct NamedRegister {
    uint32_t group;
    uint32_t offset;
    const char* name;
};

// The registers the dump prints, in dump order, with their groups.
constexpr NamedRegister kNamedRegisters[] = {
    {0, 0x00014, "VIDIN_CNTR1"},
    {0, 0x00018, "VIDIN_STAT1"},
    {0, 0x0001C, "VIDIN_CNTR2"},
    {0, 0x00020, "VIDIN_MBUS"},
    {1, 0x01010, "AWD_X_START"},
    {1, 0x01014, "AWD_X_ACTIVE"},
    {1, 0x01018, "AWD_EVEN_Y_START"},
    {1, 0x0101C, "AWD_EVEN_Y_ACTIVE"},
    {1, 0x01020, "AWD_ODD_Y_START"},
    {2, 0x02008, "IMF_CONTROL"},
    {2, 0x02010, "IMF_STATUS"},
    {2, 0x0201C, "IMF_CLOCK_THRESHOLD"},
    {2, 0x02020, "IMF_CLOCK_VALUE"},
    {2, 0x02034, "IMF_BOUNDARY_START_EVEN"},
    {2, 0x02038, "IMF_BOUNDARY_END_EVEN"},
    {2, 0x0203C, "IMF_BOUNDARY_START_ODD"},
    {2, 0x02040, "IMF_BOUNDARY_END_ODD"},
    {2, 0x02050, "IMF_BOUNDARY_STATUS"},
    {2, 0x020D4, "IMF_CRC_DMASK_R"},
    {2, 0x020D8, "IMF_CRC_DMASK_G"},
    {2, 0x020DC, "IMF_CRC_DMASK_B"},
    {2, 0x020E0, "IMF_CRC_R"},
    {2, 0x020E4, "IMF_CRC_G"},
    {2, 0x020E8, "IMF_CRC_B"},
    {2, 0x020EC, "IMF_CRC_STATUS"},
    {2, 0x020F0, "IMF_CRC_TARGET_R"},
    {2, 0x020F4, "IMF_CRC_TARGET_G"},
    {2, 0x020F8, "IMF_CRC_TARGET_B"},
    {2, 0x020FC, "IMF_CRC_CNT_R"},
    {2, 0x02100, "IMF_CRC_CNT_G"},
    {2, 0x02104, "IMF_CRC_CNT_B"},
    {2, 0x02108, "IMF_CRC_CNT_T"},
    {2, 0x0210C, "IMF_CRC_FRAME_CNT"},
    {3, 0x03008, "SYNC_ACTIVE_CONTROL"},
    {3, 0x0300C, "SYNC_STATUS"},
    {3, 0x03010, "SYNC_H_UP"},
    {3, 0x03014, "SYNC_H_DOWN"},
    {3, 0x03018, "SYNC_V_UP_E"},
    {3, 0x0301C, "SYNC_V_DOWN_E"},
    {3, 0x03020, "SYNC_ODD_WINDOW_START"},
    {3, 0x03024, "SYNC_ODD_WINDOW_END"},
    {3, 0x03028, "SYNC_NO_HSYNC_LIMIT"},
    {3, 0x0302C, "SYNC_NO_VSYNC_LIMIT"},
    {3, 0x03030, "SYNC_V_UP_O"},
    {3, 0x03034, "SYNC_V_DOWN_O"},
    {4, 0x06004, "DF_CONTROL"},
    {4, 0x06008, "DF_ALPHA"},
    {5, 0x0D008, "AUDIN_CONTROL"},
    {5, 0x0D00C, "AUDIN_CCOUNT"},
    {5, 0x0D010, "AUDIN_CTHRESHOLD"},
    {5, 0x0D014, "AUDIN_CVALUE"},
    {6, 0x0E000, "SMUX_CNTRL1"},
    {6, 0x0E004, "SMUX_STAT1"},
    {7, 0x10004, "ARB_CNTRL1"},
    {7, 0x10008, "ARB_STAT1"},
    {7, 0x1000C, "ARB_AFR_CFG"},
    {7, 0x10010, "ARB_SEQ_LEN"},
    {7, 0x10014, "ARB_VO_FPER"},
    {7, 0x10018, "ARB_VO_FDIV"},
    {7, 0x1001C, "ARB_VO_FSTORED"},
    {7, 0x10030, "ARB_CFG1"},
    {7, 0x10034, "ARB_FITOT"},
    {7, 0x10038, "ARB_FSIZE"},
};
static_assert(sizeof kNamedRegisters / sizeof kNamedRegisters[0] == 63);

}  // namespace

HWIO::HWIO(std::shared_ptr<RegisterWindow> window, uint32_t blockOffset)
    : window_(std::move(window)), base_(blockOffset)
{
}

void HWIO::DumpRegisters(uint32_t groupMask, int maxChars, char* dest)
{
    if (!dest || maxChars <= 0)
        return;
    std::string text;
    {
        MutexRequest lock(&mutex);
        for (const NamedRegister& r : kNamedRegisters) {
            if (r.group >= 32 || !((groupMask >> r.group) & 1))
                continue;
            char line[96];
            std::snprintf(line, sizeof line, "(0x%08X) %s=0x%08X\n", r.offset, r.name, window_->read32(r.offset));
            text += line;
        }
    }
    size_t n = text.size() < static_cast<size_t>(maxChars) ? text.size() : static_cast<size_t>(maxChars);
    std::memcpy(dest, text.data(), n);
    std::memset(dest + n, 0, static_cast<size_t>(maxChars) - n);
}

}  // namespace trv::dev
