// EDID files as users bring them: any bytes under the names .bin, .ecd, an
// unknown extension or none. Loading must end in blocks within the limit or
// in a message box, with the codec intact for another load.
#include "edid/api/ECPrimary.h"
#include "edid/api/ECPrompts.h"
#include "edid/core/ECCollection.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class CountingPrompts : public ECPrompts {
public:
    void ShowMessage(Box, const std::string& text) override
    {
        if (text.empty())
            std::abort();
        ++shown;
    }
    int shown = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kExtensions[] = {".bin", ".ecd", ".BIN", ".txt", ""};
    const char* base = std::getenv("TRV_SIM_STATE_DIR");
    const std::string path = std::string(base && *base ? base : "/tmp") + "/fuzz-edid-" + std::to_string(getpid()) +
                             kExtensions[data[0] % 5];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    ECPrimary codec(0);
    CountingPrompts prompts;
    codec.SetPrompts(&prompts);
    codec.LoadBlocksFromFile(path);
    if (codec.GetBlockCount() > ECCollection::kMaxBlocks)
        std::abort();
    // A second load of the same file gives the same blocks.
    const int first = codec.GetBlockCount();
    codec.LoadBlocksFromFile(path);
    if (codec.GetBlockCount() != first)
        std::abort();
    std::remove(path.c_str());
    return 0;
}
