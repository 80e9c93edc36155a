#include "fuzz/updater/vxf/FuzzPackage.h"

#include <cstdlib>

// Feeds packages to the reader. The first byte chooses whether the sums are
// regenerated (so the walk and the payload reads are reached) or left as the
// fuzzer wrote them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1)
        fuzzpkg::FixSums(bytes);
    fuzzpkg::MemoryFile file(bytes);
    if (!file.Ok())
        return 0;
    try {
        VXFReader reader(file.Path());
        for (std::uint32_t dev = 0; dev <= 6; ++dev) {
            for (std::uint32_t type = 1; type <= 3; ++type) {
                std::uint16_t build;
                std::uint8_t major, minor;
                const int v = reader.GetBlockVersion(dev, type, build, major, minor);
                std::unique_ptr<std::uint8_t[]> payload;
                std::uint32_t n = 0;
                const int r = reader.ReadBlockData(dev, type, payload, n);
                if ((v == VXF_OK) != (reader.FindBlock(dev, type) != nullptr))
                    std::abort();
                if (r == VXF_OK && (n > bytes.size() ||
                                    VXFReader::Adler32(payload.get(), n) != reader.FindBlock(dev, type)->payloadSum))
                    std::abort();
                if (r != VXF_OK && payload)
                    std::abort();
            }
        }
        if (reader.Blocks().size() > bytes.size() / vxf::kBlockHeaderSize)
            std::abort();
    } catch (const VxfError&) {
    }
    return 0;
}
