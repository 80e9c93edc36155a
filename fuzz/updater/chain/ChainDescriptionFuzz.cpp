#include "fuzz/updater/vxf/FuzzPackage.h"

#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/jtag/JtagChain.h"
#include "updater/chain/ChainConfig.h"
#include "updater/chain/ChainDescription.h"
#include "updater/chain/MemFile.h"
#include "updater/chain/TapDriver.h"
#include "updater/common/LastErrorText.h"
#include "updater/jtag/JtagBridge.h"
#include "updater/jtag/JtagPort.h"

#include <cstdlib>

namespace {

sim::JtagChain* g_chain = nullptr;

class ChainBridge final : public trv::upd::JtagBridge {
public:
    std::uint32_t ReadPins() override { return g_chain->readPins(); }
    void WritePins(std::uint32_t word) override { g_chain->writePins(word); }
};

trv::upd::BridgeOpenResult OpenChain(std::uint8_t, std::uint8_t, std::uint8_t)
{
    return {trv::upd::BridgeOpenStatus::Ok, std::make_unique<ChainBridge>()};
}

}  // namespace

// Parses the input as a chain description; a description that parses is
// then run through the configuration entry point against a model chain of
// one FPGA, so whatever the parser lets through meets the JTAG code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace trv::upd;
    static trv::ManualTime time;
    static trv::ScopedTime scope(&time, &time);
    fuzzpkg::MemoryFile file(fuzzpkg::ChainPackage(data, size, 64));
    if (!file.Ok())
        return 0;
    VXFReader reader(file.Path());
    SetPackageSource(&reader, 3);
    ClearLastErrorText();
    ResetChain();
    const int h = MemFileOpen("x.cdf", "rb");
    const int n = ParseChainFile();
    MemFileClose(h);
    if (n < 0 || n > static_cast<int>(kMaxChainDevices) || (n > 0 && Chain().count != n))
        std::abort();
    for (int p = 1; p <= n; ++p) {
        const ChainDevice& d = Chain().At(p);
        if (d.partName.size() > ChainDevice::kPartNameMax || d.path.size() > ChainDevice::kPathMax ||
            d.file.size() > ChainDevice::kFileMax || d.irLength > 32)
            std::abort();
    }
    if (n > 0 && n <= 3) {
        sim::JtagChain chain;
        g_chain = &chain;
        BridgeOpener previous = SetBridgeOpener(&OpenChain);
        SetPortAddress(1, 0, 0);
        TapDriver::SetState(RESET);
        const char* const args[] = {"jrunner", ".cdf"};
        try {
            jrun_main(2, args);
        } catch (const UpdaterError&) {
        }
        if (CurrentPort() != nullptr)
            std::abort();
        SetBridgeOpener(previous);
        g_chain = nullptr;
    }
    SetPackageSource(nullptr, 0);
    return 0;
}
