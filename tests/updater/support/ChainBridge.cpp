#include "tests/updater/support/ChainBridge.h"

namespace trv::upd::test {
namespace {

sim::JtagChain* g_chain = nullptr;
bool g_failOpen = false;
bool g_failMap = false;
int g_opens = 0;
int g_closes = 0;
ScopedChainBridge::Address g_last{-1, -1, -1};

class Bridge final : public JtagBridge {
public:
    ~Bridge() override { ++g_closes; }
    std::uint32_t ReadPins() override { return g_chain->readPins(); }
    void WritePins(std::uint32_t word) override { g_chain->writePins(word); }
};

BridgeOpenResult Open(std::uint8_t bus, std::uint8_t slot, std::uint8_t function)
{
    g_last = {bus, slot, function};
    if (g_failOpen)
        return {BridgeOpenStatus::OpenFailed, nullptr};
    if (g_failMap)
        return {BridgeOpenStatus::MapFailed, nullptr};
    ++g_opens;
    return {BridgeOpenStatus::Ok, std::make_unique<Bridge>()};
}

}  // namespace

ScopedChainBridge::ScopedChainBridge(sim::JtagChain& chain, bool failOpen, bool failMap)
{
    g_chain = &chain;
    g_failOpen = failOpen;
    g_failMap = failMap;
    g_opens = g_closes = 0;
    previous_ = SetBridgeOpener(&Open);
}

ScopedChainBridge::~ScopedChainBridge()
{
    SetBridgeOpener(previous_);
    g_chain = nullptr;
}

int ScopedChainBridge::Opens() const
{
    return g_opens;
}
int ScopedChainBridge::Closes() const
{
    return g_closes;
}
ScopedChainBridge::Address ScopedChainBridge::LastAddress() const
{
    return g_last;
}

}  // namespace trv::upd::test
