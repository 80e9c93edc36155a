// Loading EDID files and the flat interface over a set of EDIDs, and one
// field set in a small collection. Each is timed against the least the same
// job could cost, in the same rounds ("ratio": that baseline's time over the
// job's): reading the file's bytes for a load, copying the EDIDs' bytes in
// and out for the flat interface, copying the collection's bytes for a field
// set. Those figures have no goal; the load's growth has (at most 2 for the
// cost per block at 256 blocks over that at 16, under 50 ms for 256 blocks).
#include "edid/api/ECPrimary.h"
#include "edid/api/ECPrompts.h"
#include "eccodec.h"

#include "ToyCodec.h"

#include <benchmark/benchmark.h>

#include "bench/support/Ratio.h"

#include <chrono>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Field sets a round, so that the baseline's round is long enough to time.
constexpr int kSetsPerRound = 256;

// kSetsPerRound copies of `bytes`, the baseline of a field set in them.
auto CopiesOf(const std::vector<uint8_t>& bytes)
{
    return [&bytes, copy = std::vector<uint8_t>(bytes.size())]() mutable {
        for (int i = 0; i < kSetsPerRound; ++i) {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
    };
}

std::vector<uint8_t> ToyBlocks(int count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 128);
    for (int i = 0; i < count; ++i)
        ToyCodec::MakeBlock(bytes.data() + i * 128, static_cast<uint8_t>(i % 200));
    return bytes;
}

void BM_SetFieldIn4Blocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ToyBlocks(4);
    ECPrimary primary(nullptr, {&ToyCodec::Recognise});
    for (int i = 0; i < 4; ++i)
        primary.AddBlock(bytes.data() + i * 128, 128);
    ECEntry* value = primary.GetCollection().GetRoot()->FindByPath(":/Toy 2/Fields/Value");
    int v = 0;
    benchsupport::MeasureRatio(state, CopiesOf(bytes), [&] {
        for (int i = 0; i < kSetsPerRound; ++i) {
            value->SetValue(ECVariant::OfInt(v));
            v = (v + 1) % 200;
        }
    });
}
BENCHMARK(BM_SetFieldIn4Blocks)->UseManualTime()->Unit(benchmark::kMicrosecond);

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

void BM_SetFieldIn4BaseBlocks(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = BaseBlocks(4);
    ECPrimary primary(0);
    for (int i = 0; i < 4; ++i)
        primary.AddBlock(bytes.data() + i * 128, 128);
    ECEntry* clock =
        primary.GetCollection().GetRoot()->FindByPath(":/2/Version/18-Byte data blocks/Descriptor 3/Pixel Clock");
    int v = 0;
    benchsupport::MeasureRatio(state, CopiesOf(bytes), [&] {
        for (int i = 0; i < kSetsPerRound; ++i) {
            clock->SetValue(ECVariant::OfInt(25000 + 10 * v));
            v = (v + 1) % 1000;
        }
    });
}
BENCHMARK(BM_SetFieldIn4BaseBlocks)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// A file of the given blocks in a folder of its own, removed at the end.
class BlockFile {
public:
    explicit BlockFile(const std::vector<uint8_t>& bytes)
    {
        char dir[] = "/tmp/ecbenchXXXXXX";
        if (::mkdtemp(dir))
            dir_ = dir;
        path_ = dir_ + "/blocks.bin";
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~BlockFile()
    {
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

struct QuietPrompts : ECPrompts {
    void ShowMessage(Box, const std::string&) override {}
};

// The least a load does: the file's bytes read into memory.
void ReadFile(const std::string& path, std::vector<uint8_t>& into)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::size_t done = 0;
    for (ssize_t n = 0; done < into.size() && (n = ::read(fd, into.data() + done, into.size() - done)) > 0;)
        done += static_cast<std::size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(into.data());
}

double LoadSeconds(const std::string& path)
{
    QuietPrompts prompts;
    ECPrimary primary(0);
    primary.SetPrompts(&prompts);
    const auto t0 = std::chrono::steady_clock::now();
    primary.LoadBlocksFromFile(path);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(primary.GetBlockCount());
    return std::chrono::duration<double>(t1 - t0).count();
}

// Loading a .bin file of n base blocks (each block's fields follow the
// block count) or of a base block and n - 1 CEA-861 blocks, as the Load
// button does.
void BM_LoadFile(benchmark::State& state, bool mixed)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<uint8_t> bytes = mixed ? MixedBlocks() : BaseBlocks(n);
    bytes.resize(static_cast<size_t>(n) * 128);
    const BlockFile file(bytes);
    std::vector<uint8_t> read(bytes.size());
    double seconds = 0;
    benchsupport::MeasureRatio(
        state, [&] { ReadFile(file.Path(), read); }, [&] { seconds += LoadSeconds(file.Path()); });
    const double loads = state.counters["rounds"].value;
    state.counters["ms_per_load"] = loads > 0 ? 1e3 * seconds / loads : 0;
    state.counters["us_per_block"] = loads > 0 ? 1e6 * seconds / (loads * n) : 0;
}
BENCHMARK_CAPTURE(BM_LoadFile, base, false)
    ->Arg(2)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFile, mixed, true)
    ->Arg(2)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Loads of 16 and of 256 blocks taken in turns: per round, the cost per
// block at 256 over the cost per block at 16, and the time of the 256 load.
struct ScalingRounds {
    benchsupport::RoundFigures perBlock;
    benchsupport::RoundFigures ms256;
};

ScalingRounds LoadScalingRounds(benchmark::State& state)
{
    const BlockFile small(BaseBlocks(16));
    const BlockFile large(BaseBlocks(256));
    ScalingRounds rounds;
    const auto round = [&] {
        const double smallSeconds = LoadSeconds(small.Path());
        const double largeSeconds = LoadSeconds(large.Path());
        if (smallSeconds > 0)
            rounds.perBlock.Add((largeSeconds / 256) / (smallSeconds / 16));
        rounds.ms256.Add(1e3 * largeSeconds);
        return smallSeconds + largeSeconds;
    };
    for (auto _ : state)
        state.SetIterationTime(round());
    while (rounds.ms256.Count() < static_cast<size_t>(benchsupport::kMinRounds))
        round();
    return rounds;
}

// A load that grows linearly: the cost per block at 256 at most twice that at 16.
void BM_LoadScaling(benchmark::State& state)
{
    const ScalingRounds rounds = LoadScalingRounds(state);
    rounds.perBlock.Report(state, 0, 2);
    state.counters["ms_256_blocks"] = rounds.ms256.Median();
}
BENCHMARK(BM_LoadScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

// A time rather than a ratio, in milliseconds: a 256-block load under 50 ms.
void BM_LoadOf256Blocks_ms(benchmark::State& state)
{
    LoadScalingRounds(state).ms256.Report(state, 0, 50);
}
BENCHMARK(BM_LoadOf256Blocks_ms)->UseManualTime()->Unit(benchmark::kMillisecond);

// A set of EDIDs through the flat interface, as a host uses it: create,
// add every block, read every block back, destroy.
std::vector<std::vector<uint8_t>> EdidSet()
{
    std::vector<uint8_t> base = BaseBlocks(1);
    const std::vector<uint8_t> mixed = MixedBlocks();
    const std::vector<uint8_t> cea(mixed.begin() + 128, mixed.begin() + 256);
    std::vector<uint8_t> kept(128, 0);
    kept[0] = 0x70;
    kept[1] = 0x12;
    kept[127] = static_cast<uint8_t>(0u - 0x70u - 0x12u);
    std::vector<uint8_t> withCea = base;
    withCea.insert(withCea.end(), cea.begin(), cea.end());
    std::vector<uint8_t> withKept = withCea;
    withKept.insert(withKept.end(), kept.begin(), kept.end());
    std::vector<uint8_t> four = base;
    for (int i = 0; i < 3; ++i)
        four.insert(four.end(), cea.begin(), cea.end());
    return {base, withCea, withKept, four};
}

void BM_FlatInterfaceEdidSet(benchmark::State& state)
{
    const auto set = EdidSet();
    size_t blocks = 0;
    for (const auto& e : set)
        blocks += e.size() / 128;
    uint8_t out[128];
    std::vector<uint8_t> copy(128);
    const auto copyInAndOut = [&] {
        for (const auto& e : set)
            for (size_t at = 0; at < e.size(); at += 128) {
                std::memcpy(copy.data(), e.data() + at, 128);
                std::memcpy(out, copy.data(), 128);
                benchmark::DoNotOptimize(out);
                benchmark::ClobberMemory();
            }
    };
    benchsupport::MeasureRatio(state, copyInAndOut, [&] {
        for (const auto& e : set) {
            EC_HANDLE h = EC_Create(0);
            const int n = static_cast<int>(e.size() / 128);
            for (int i = 0; i < n; ++i)
                EC_AddBlock(h, e.data() + 128 * i, 128);
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(EC_GetBlock(h, i, out, 128));
            EC_Destroy(h);
        }
    });
    state.counters["edids_per_s"] =
        benchmark::Counter(static_cast<double>(set.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["blocks_per_s"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlatInterfaceEdidSet)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
