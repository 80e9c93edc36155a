// The player on a 5.7 Mbit configuration scan: bits per second and peak
// array memory. "ratio" is, in the same rounds, the time of a plain loop that
// hands the same bits to the same clock callback over the player's whole run
// (parse, decode, scan); on the model chain, over the whole phase-3 road.
// Neither has a goal. memcpy of the same bytes is listed for scale.
#include <benchmark/benchmark.h>

#include "bench/support/Ratio.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sim/jtag/JtagChain.h"
#include "updater/common/LastErrorText.h"
#include "updater/jtag/JtagBridge.h"
#include "updater/jtag/JtagPort.h"
#include "updater/stapl/JamMain.h"
#include "updater/stapl/JamPlayer.h"

namespace {

using namespace trv::stapl;

constexpr size_t kBits = 5'700'000;

std::vector<uint8_t> ConfigBytes()
{
    std::mt19937 rng(42);
    std::vector<uint8_t> v((kBits + 7) / 8);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = (i / 4096) % 3 == 0 ? 0xFF : static_cast<uint8_t>(rng());
    return v;
}

std::string HexProgram(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string p = "ACTION PROGRAM = CONFIGURE;\nDATA CONFIG_DATA;\nBOOLEAN CONFIG[" + std::to_string(kBits) + "] = $";
    p.reserve(p.size() + bytes.size() * 2 + 200);
    for (size_t i = bytes.size(); i-- > 0;) {
        p.push_back(kDigits[bytes[i] >> 4]);
        p.push_back(kDigits[bytes[i] & 15]);
    }
    p += ";\nENDDATA;\nPROCEDURE CONFIGURE USES CONFIG_DATA;\n  IRSCAN 10, $002;\n  DRSCAN " + std::to_string(kBits) +
         ", CONFIG;\n  WAIT IDLE, 300 CYCLES;\nENDPROC;\n";
    return p;
}

// The cheapest chain: every clock folds into a checksum.
class SinkPlatform final : public JamPlatform {
public:
    explicit SinkPlatform(const std::string& program) : program_(program) {}
    int JamGetc() override { return pos_ < program_.size() ? static_cast<unsigned char>(program_[pos_++]) : -1; }
    int JamSeek(long position) override
    {
        if (position < 0 || static_cast<size_t>(position) >= program_.size())
            return -1;
        pos_ = static_cast<size_t>(position);
        return 0;
    }
    int JamJtagIo(int tms, int tdi, int) override
    {
        sum_ = sum_ * 3 + static_cast<unsigned>(tdi) + 2u * static_cast<unsigned>(tms);
        return 0;
    }
    void JamMessage(const char*) override {}
    void JamExportInteger(const char*, long) override {}
    void JamDelay(long) override {}
    int JamVectorMap(int n, const char* const*) override { return n; }
    int JamVectorIo(int n, const uint32_t*, const uint32_t*, uint32_t*) override { return n; }
    int JamSetFrequency(long) override { return 0; }
    void* JamMalloc(size_t size) override { return std::malloc(size); }
    void JamFree(void* ptr) override { std::free(ptr); }
    unsigned sum() const { return sum_; }

private:
    const std::string& program_;
    size_t pos_ = 0;
    unsigned sum_ = 0;
};

// The bare callback loop over the scan's bits.
auto CallbackLoop(const std::vector<uint8_t>& bytes)
{
    return [&bytes] {
        const std::string none;
        SinkPlatform p(none);
        JamPlatform& platform = p;
        for (size_t i = 0; i < kBits; ++i)
            platform.JamJtagIo(i + 1 == kBits, (bytes[i >> 3] >> (i & 7)) & 1, 0);
        benchmark::DoNotOptimize(p.sum());
    };
}

void BM_PlayerConfigScan(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ConfigBytes();
    const std::string program = HexProgram(bytes);
    size_t peak = 0;
    benchsupport::MeasureRatio(state, CallbackLoop(bytes), [&] {
        SinkPlatform p(program);
        const JamResult r = JamExecute(p, static_cast<long>(program.size()), nullptr, 0, "PROGRAM", {}, true);
        if (r.status != JAMC_SUCCESS)
            state.SkipWithError("player failed");
        peak = r.peakMemory;
        benchmark::DoNotOptimize(p.sum());
    });
    state.counters["bits_per_s"] =
        benchmark::Counter(static_cast<double>(kBits), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["program_bytes"] = static_cast<double>(program.size());
}
BENCHMARK(BM_PlayerConfigScan)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReferenceMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ConfigBytes();
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.counters["bits_per_s"] =
        benchmark::Counter(static_cast<double>(kBits), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReferenceMemcpy)->Unit(benchmark::kMillisecond);

// The whole phase-3 road: jam_main, the host callbacks, the JTAG port with
// its batches and the model chain's FPGA taking the configuration stream.
::sim::JtagChain* g_chain = nullptr;

class ChainBridge final : public trv::upd::JtagBridge {
public:
    uint32_t ReadPins() override { return g_chain->readPins(); }
    void WritePins(uint32_t word) override { g_chain->writePins(word); }
};

trv::upd::BridgeOpenResult OpenChain(uint8_t, uint8_t, uint8_t)
{
    return {trv::upd::BridgeOpenStatus::Ok, std::make_unique<ChainBridge>()};
}

std::string ConfigureProgram(const std::vector<uint8_t>& bytes, unsigned preamble)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const size_t total = preamble + bytes.size() * 8;
    std::vector<uint8_t> stream((total + 7) / 8, 0);
    for (size_t i = 0; i < preamble; ++i)
        stream[i / 8] = static_cast<uint8_t>(stream[i / 8] | (1u << (i % 8)));
    for (size_t i = 0; i < bytes.size() * 8; ++i)
        if ((bytes[i / 8] >> (i % 8)) & 1)
            stream[(preamble + i) / 8] =
                static_cast<uint8_t>(stream[(preamble + i) / 8] | (1u << ((preamble + i) % 8)));
    std::string p = "ACTION PROGRAM = CONFIGURE;\nDATA D;\nBOOLEAN S[" + std::to_string(total) + "] = $";
    for (size_t i = stream.size(); i-- > 0;) {
        p.push_back(kDigits[stream[i] >> 4]);
        p.push_back(kDigits[stream[i] & 15]);
    }
    p += ";\nENDDATA;\nPROCEDURE CONFIGURE USES D;\n  IRSCAN 10, $002;\n  DRSCAN " + std::to_string(total) +
         ", S;\nENDPROC;\n";
    return p;
}

void BM_Phase3ConfigScanOnTheModelChain(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ConfigBytes();
    const std::string program = ConfigureProgram(bytes, 3181);
    ::sim::JtagChain chain;
    g_chain = &chain;
    const auto previous = trv::upd::SetBridgeOpener(&OpenChain);
    trv::upd::SetPortAddress(1, 0, 0);
    const char* args[] = {"jamplay", "-aprogram", ".jam"};
    benchsupport::MeasureRatio(state, CallbackLoop(bytes), [&] {
        jam_main(3, args, reinterpret_cast<const uint8_t*>(program.data()), program.size());
        if (!trv::upd::LastErrorText().empty() || !chain.device(0).confDone())
            state.SkipWithError("configuration failed");
    });
    trv::upd::SetBridgeOpener(previous);
    g_chain = nullptr;
    state.counters["bits_per_s"] =
        benchmark::Counter(static_cast<double>(kBits), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Phase3ConfigScanOnTheModelChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
