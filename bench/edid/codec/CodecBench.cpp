// Loading a full collection and one field set, with the toy block codec
// until the real block codecs exist. Reported against copying the same bytes.
#include "edid/api/ECPrimary.h"

#include "ToyCodec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> ToyBlocks(int count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 128);
    for (int i = 0; i < count; ++i)
        ToyCodec::MakeBlock(bytes.data() + i * 128, static_cast<uint8_t>(i % 200));
    return bytes;
}

void BM_Load256Blocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ToyBlocks(256);
    for (auto _ : state) {
        ECPrimary primary(nullptr, {&ToyCodec::Recognise});
        for (int i = 0; i < 256; ++i)
            primary.AddBlock(bytes.data() + i * 128, 128);
        benchmark::DoNotOptimize(primary.GetBlockCount());
    }
}
BENCHMARK(BM_Load256Blocks)->Unit(benchmark::kMillisecond);

void BM_SetFieldIn4Blocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ToyBlocks(4);
    ECPrimary primary(nullptr, {&ToyCodec::Recognise});
    for (int i = 0; i < 4; ++i)
        primary.AddBlock(bytes.data() + i * 128, 128);
    ECEntry* value = primary.GetCollection().GetRoot()->FindByPath(":/Toy 2/Fields/Value");
    int v = 0;
    for (auto _ : state) {
        value->SetValue(ECVariant::OfInt(v));
        v = (v + 1) % 200;
    }
}
BENCHMARK(BM_SetFieldIn4Blocks)->Unit(benchmark::kMicrosecond);

// The same with base EDID blocks through the standard codecs: each one builds
// about 150 fields, 4 descriptors and a checksum that follows every field.
std::vector<uint8_t> BaseBlocks(int count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 128, 0);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    const uint8_t dtd[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                             0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
    for (int i = 0; i < count; ++i) {
        uint8_t* b = bytes.data() + i * 128;
        std::memcpy(b, header, 8);
        b[8] = 0x04;
        b[9] = 0x43;
        b[18] = 1;
        b[19] = 4;
        b[20] = 0xA5;
        b[21] = 52;
        b[22] = 29;
        std::memset(b + 38, 0x01, 16);
        for (int d = 0; d < 4; ++d)
            std::memcpy(b + 54 + 18 * d, dtd, 18);
        unsigned sum = 0;
        for (int k = 0; k < 127; ++k)
            sum += b[k];
        b[127] = static_cast<uint8_t>(0u - sum);
    }
    return bytes;
}

void BM_Load256BaseBlocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = BaseBlocks(256);
    for (auto _ : state) {
        ECPrimary primary(0);
        for (int i = 0; i < 256; ++i)
            primary.AddBlock(bytes.data() + i * 128, 128);
        benchmark::DoNotOptimize(primary.GetBlockCount());
    }
}
BENCHMARK(BM_Load256BaseBlocks)->Unit(benchmark::kMillisecond);

void BM_SetFieldIn4BaseBlocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = BaseBlocks(4);
    ECPrimary primary(0);
    for (int i = 0; i < 4; ++i)
        primary.AddBlock(bytes.data() + i * 128, 128);
    ECEntry* clock =
        primary.GetCollection().GetRoot()->FindByPath(":/2/Version/18-Byte data blocks/Descriptor 3/Pixel Clock");
    int v = 0;
    for (auto _ : state) {
        clock->SetValue(ECVariant::OfInt(25000 + 10 * v));
        v = (v + 1) % 1000;
    }
}
BENCHMARK(BM_SetFieldIn4BaseBlocks)->Unit(benchmark::kMicrosecond);

// A base block followed by 255 CEA-861 blocks with a video, an audio, a
// speaker and an HDMI data block and one detailed timing each.
std::vector<uint8_t> MixedBlocks()
{
    std::vector<uint8_t> bytes = BaseBlocks(1);
    std::vector<uint8_t> cea(128, 0);
    const uint8_t blocks[] = {0x42, 16,   4,    0x23, 0x09, 0x07, 0x07, 0x83, 0x01,
                              0x00, 0x00, 0x65, 0x03, 0x0C, 0x00, 0x10, 0x00};
    const uint8_t dtd[18] = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                             0x28, 0x55, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x1E};
    cea[0] = 0x02;
    cea[1] = 0x03;
    cea[2] = 4 + sizeof blocks;
    cea[3] = 0xF0;
    std::memcpy(cea.data() + 4, blocks, sizeof blocks);
    std::memcpy(cea.data() + cea[2], dtd, 18);
    unsigned sum = 0;
    for (int k = 0; k < 127; ++k)
        sum += cea[static_cast<size_t>(k)];
    cea[127] = static_cast<uint8_t>(0u - sum);
    for (int i = 1; i < 256; ++i)
        bytes.insert(bytes.end(), cea.begin(), cea.end());
    return bytes;
}

void BM_Load256MixedBlocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MixedBlocks();
    for (auto _ : state) {
        ECPrimary primary(0);
        for (int i = 0; i < 256; ++i)
            primary.AddBlock(bytes.data() + i * 128, 128);
        benchmark::DoNotOptimize(primary.GetBlockCount());
    }
}
BENCHMARK(BM_Load256MixedBlocks)->Unit(benchmark::kMillisecond);

// Baseline: copying the bytes the load takes in.
void BM_BaselineMemcpy256Blocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ToyBlocks(256);
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineMemcpy256Blocks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
