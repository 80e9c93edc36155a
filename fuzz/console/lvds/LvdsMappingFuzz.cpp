// The LVDS mapping file reader on any bytes: it never fails on its own
// output, always leaves the sync cells fixed, and a failure writes no cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/lvds/LvdsMapping.h"

using namespace trv::console;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LvdsMapping m;
    std::vector<int> written;
    const std::string error = ParseLvdsMapping(bytes, m, &written);
    if (!error.empty()) {
        for (const std::string& cell : m.cells)
            if (!cell.empty())
                std::abort();
        return 0;
    }
    for (int i = 0; i < 3; ++i)
        if (m.cells[static_cast<size_t>(kLvdsFixedPins[i])] != kLvdsFixedTexts[i])
            std::abort();
    for (const std::string& cell : m.cells)
        if (!LvdsPinTextValid(cell) || cell.size() > 2)
            std::abort();
    // What was read saves and reads back unchanged.
    const std::string file = WriteLvdsMapping(m);
    LvdsMapping back;
    back.cells.fill("Q");
    back.depthIndex = kLvdsDepthNone;
    if (!ParseLvdsMapping(file, back).empty() || back.cells != m.cells || back.depthIndex != m.depthIndex)
        std::abort();
    return 0;
}
