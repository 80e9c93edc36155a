// Phase 2 of the update (chain check, bitstream, CONF_DONE, startup) against
// the model chain, with the bitstream sizes of real parts. Counters give the
// pin-register operations per bitstream bit; "ratio" is memcpy of the same
// bytes in the same rounds over the phase (listed without a goal).
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/jtag/JtagChain.h"
#include "updater/chain/ChainConfig.h"
#include "updater/chain/MemFile.h"
#include "updater/chain/TapDriver.h"
#include "updater/common/LastErrorText.h"
#include "updater/jtag/JtagBridge.h"
#include "updater/jtag/JtagPort.h"
#include "updater/vxf/VXFReader.h"

#include <benchmark/benchmark.h>

#include "bench/support/Ratio.h"

#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace trv::upd;

sim::JtagChain* g_chain = nullptr;
std::uint64_t g_ops = 0;

class CountingBridge final : public JtagBridge {
public:
    std::uint32_t ReadPins() override
    {
        ++g_ops;
        return g_chain ? g_chain->readPins() : 0;
    }
    void WritePins(std::uint32_t word) override
    {
        ++g_ops;
        if (g_chain)
            g_chain->writePins(word);
    }
};

BridgeOpenResult Open(std::uint8_t, std::uint8_t, std::uint8_t)
{
    return {BridgeOpenStatus::Ok, std::make_unique<CountingBridge>()};
}

std::vector<std::uint8_t> Bitstream(std::size_t size)
{
    std::vector<std::uint8_t> b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return b;
}

// A package in a memory file: chain description of one EP3C25F324 and the
// bitstream.
class Package {
public:
    explicit Package(const std::vector<std::uint8_t>& rbf) : fd_(memfd_create("bench-vxf", 0))
    {
        const char cdf[] = "P ActionCode(Cfg)\n  Device PartName(EP3C25F324) File(\"fpga.rbf\");\n";
        std::vector<std::uint8_t> b(vxf::kFileHeaderSize, 0);
        b[0] = 'V';
        b[1] = 'X';
        b[2] = 'F';
        vxf::PutLe32(b.data() + vxf::kFileHeaderSumOffset, VXFReader::Adler32(b.data(), vxf::kFileHeaderSumOffset));
        Add(b, VXF_BLOCK_CDF, reinterpret_cast<const std::uint8_t*>(cdf), sizeof cdf - 1);
        Add(b, VXF_BLOCK_RBF, rbf.data(), rbf.size());
        if (fd_ < 0 || write(fd_, b.data(), b.size()) != static_cast<ssize_t>(b.size()))
            throw std::runtime_error("cannot make the package");
        reader_ = std::make_unique<VXFReader>("/proc/self/fd/" + std::to_string(fd_));
        SetPackageSource(reader_.get(), 3);
    }
    ~Package()
    {
        SetPackageSource(nullptr, 0);
        reader_.reset();
        close(fd_);
    }

private:
    static void Add(std::vector<std::uint8_t>& b, std::uint32_t type, const std::uint8_t* p, std::size_t n)
    {
        std::uint8_t h[vxf::kBlockHeaderSize] = {};
        vxf::PutLe32(h + vxf::kDevTypeOffset, 3);
        vxf::PutLe32(h + vxf::kBlockTypeOffset, type);
        vxf::PutLe32(h + vxf::kSizeOffset, static_cast<std::uint32_t>(n));
        vxf::PutLe32(h + vxf::kPayloadOffsetOffset, static_cast<std::uint32_t>(b.size() + sizeof h));
        vxf::PutLe32(h + vxf::kPayloadSumOffset, VXFReader::Adler32(p, n));
        vxf::PutLe32(h + vxf::kHeaderSumOffset, VXFReader::Adler32(h, vxf::kHeaderSumOffset));
        b.insert(b.end(), h, h + sizeof h);
        b.insert(b.end(), p, p + n);
    }
    int fd_;
    std::unique_ptr<VXFReader> reader_;
};

void BM_ConfigurePhase(benchmark::State& state)
{
    trv::ManualTime time;  // heartbeats pause 20 ms each in real time
    trv::ScopedTime scope(&time, &time);
    const auto size = static_cast<std::size_t>(state.range(0));
    Package package(Bitstream(size));
    sim::FpgaJtagConfig fpga;
    fpga.configBytes = static_cast<std::uint32_t>(size);
    BridgeOpener previous = SetBridgeOpener(&Open);
    SetPortAddress(1, 0, 0);
    const char* const args[] = {"jrunner", ".cdf"};
    std::uint64_t ops = 0;
    benchsupport::MemcpyBaseline copy(size);
    benchsupport::RoundFigures figures;
    bool phaseFirst = false;
    const auto round = [&] {
        // A fresh chain each round, made before the clock starts.
        sim::JtagChain chain({fpga});
        g_chain = &chain;
        g_ops = 0;
        TapDriver::SetState(RESET);
        const auto phase = [&] {
            if (jrun_main(2, args) != 0 || !chain.device(0).confDone())
                state.SkipWithError(LastErrorText().c_str());
        };
        const double before = phaseFirst ? 0 : benchsupport::SecondsOf(copy);
        const double seconds = benchsupport::SecondsOf(phase);
        const double after = phaseFirst ? benchsupport::SecondsOf(copy) : 0;
        phaseFirst = !phaseFirst;
        figures.AddRound(before + after, seconds);
        ops = g_ops;
        g_chain = nullptr;
        return seconds;
    };
    for (auto _ : state)
        state.SetIterationTime(round());
    while (!state.error_occurred() && figures.Count() < static_cast<std::size_t>(benchsupport::kMinRounds))
        round();
    figures.Report(state);
    SetBridgeOpener(previous);
    SetPortAddress(-1, -1, -1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["reg_ops_per_bit"] = static_cast<double>(ops) / (8.0 * static_cast<double>(size));
}

// The port's batching alone: the bitstream queued into a bridge that only
// counts, no chain model behind it.
void BM_PortStream(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto rbf = Bitstream(size);
    BridgeOpener previous = SetBridgeOpener(&Open);
    std::uint64_t ops = 0;
    benchsupport::MemcpyBaseline copy(size);
    benchsupport::MeasureRatio(state, copy, [&] {
        g_ops = 0;
        auto port = JtagPort::Open(1, 0, 0);
        for (std::uint8_t byte : rbf)
            port->QueueByte(byte);
        port->Flush();
        ops = g_ops;
        port->Close(kPinWordRelease);
    });
    SetBridgeOpener(previous);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["reg_ops_per_bit"] = static_cast<double>(ops) / (8.0 * static_cast<double>(size));
}

}  // namespace

BENCHMARK(BM_ConfigurePhase)->Arg(370000)->Arg(720000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortStream)->Arg(370000)->Arg(720000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
