// Loading a full CEA-861 block, one field edit and one re-pack, each against
// copying the block's 128 bytes in the same rounds ("ratio": the copy's time
// over the operation's, listed without a goal).
#include "edid/cea/CEA861.h"
#include "edid/core/ECCollection.h"

#include <benchmark/benchmark.h>

#include "bench/support/Ratio.h"

#include <cstring>
#include <vector>

namespace {

void Drop(void*, int, const std::string&) {}

// Audio, video, speaker, video capability, colorimetry, a full HDMI block
// with 3D entries, and two detailed timings.
std::vector<uint8_t> FullBlock()
{
    const std::vector<std::vector<uint8_t>> parts = {
        {0xE2, 0x00, 0xCB},
        {0x26, 0x09, 0x07, 0x07, 0x15, 0x07, 0x50},
        {0x45, 0x90, 0x04, 0x03, 0x05, 0x1F},
        {0x83, 0x4F, 0x00, 0x00},
        {0xE3, 0x05, 0x03, 0x00},
        {0x76, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x3C, 0xE0, 0x0B, 0x0C, 0x0D,
         0x0E, 0xC0, 0x46, 0x01, 0x02, 0x01, 0x41, 0xFF, 0xFF, 0x18, 0x10},
    };
    const uint8_t dtd[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                             0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x02;
    b[1] = 0x03;
    b[3] = 0xF2;
    size_t p = 4;
    for (const auto& part : parts)
        for (uint8_t x : part)
            b[p++] = x;
    b[2] = static_cast<uint8_t>(p);
    for (int k = 0; k < 2; ++k)
        for (uint8_t x : dtd)
            b[p++] = x;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[i];
    b[127] = static_cast<uint8_t>(0u - sum);
    return b;
}

// Operations a round, so that the copy's round is long enough to time.
constexpr int kPerRound = 256;

// Times kPerRound runs of op against as many copies of the block.
template <class Op>
void AgainstBlockCopy(benchmark::State& state, const std::vector<uint8_t>& block, Op op)
{
    uint8_t copy[128];
    benchsupport::MeasureRatio(
        state,
        [&] {
            for (int i = 0; i < kPerRound; ++i) {
                std::memcpy(copy, block.data(), 128);
                benchmark::DoNotOptimize(copy);
                benchmark::ClobberMemory();
            }
        },
        [&] {
            for (int i = 0; i < kPerRound && !state.error_occurred(); ++i)
                op();
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.counters["rounds"].value) * kPerRound);
}

void BM_LoadFullCeaBlock(benchmark::State& state)
{
    const std::vector<uint8_t> block = FullBlock();
    AgainstBlockCopy(state, block, [&] {
        ECCollection collection(ECMessageSink(&Drop, nullptr), ECRecogniserList{&IsCEA861Block});
        if (collection.AddBlock(block.data(), 128) != 0)
            state.SkipWithError("block refused");
    });
}
BENCHMARK(BM_LoadFullCeaBlock)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RepackFullCeaBlock(benchmark::State& state)
{
    const std::vector<uint8_t> block = FullBlock();
    ECCollection collection(ECMessageSink(&Drop, nullptr), ECRecogniserList{&IsCEA861Block});
    collection.AddBlock(block.data(), 128);
    auto* codec = static_cast<CEA861*>(collection.GetBlock(0)->GetCodec());
    AgainstBlockCopy(state, block, [&] { codec->Encode(); });
}
BENCHMARK(BM_RepackFullCeaBlock)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetHdmiField(benchmark::State& state)
{
    const std::vector<uint8_t> block = FullBlock();
    ECCollection collection(ECMessageSink(&Drop, nullptr), ECRecogniserList{&IsCEA861Block});
    collection.AddBlock(block.data(), 128);
    ECEntry* tmds = collection.GetRoot()->FindByPath(
        ":/0/CEA Extensions Version/CEA Data block count/Data block 5 Type/Vendor specific data block/Extension "
        "fields/Max TMDS Clock rate");
    if (!tmds) {
        state.SkipWithError("no HDMI field");
        return;
    }
    int v = 0;
    AgainstBlockCopy(state, block, [&] {
        tmds->SetValue(ECVariant::OfInt(v));
        v = (v + 5) % 1275;
    });
}
BENCHMARK(BM_SetHdmiField)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
