// The analyser export's copy of eight 1080p frames into the block, as the
// save worker runs it, against a memcpy of the same source bytes. RGB is a
// plain copy; 4:2:2 packs three source bytes into two.
#include <cstdint>
#include <vector>

#include "bench/support/Ratio.h"
#include "console/export/ExportBlock.h"

namespace {

using namespace trv::console;

void BM_ExportEightFrames(benchmark::State& state)
{
    const int bytesPerPixel = static_cast<int>(state.range(0));
    const size_t pixels = 1920 * 1080;
    std::vector<uint8_t> source(pixels * 3);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 13);
    std::vector<uint8_t> block(kExportHeaderSize + kExportFrames * pixels * bytesPerPixel, 0);
    benchsupport::MemcpyBaseline memcpyFrames(kExportFrames * source.size());
    const auto exportFrames = [&] {
        for (int k = 0; k < kExportFrames; ++k)
            CopyExportFrame(block.data() + kExportHeaderSize + k * pixels * bytesPerPixel, source.data(), pixels,
                            bytesPerPixel);
        benchmark::ClobberMemory();
    };
    exportFrames();
    benchsupport::MeasureRatio(state, memcpyFrames, exportFrames);
}
BENCHMARK(BM_ExportEightFrames)->Arg(3)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
