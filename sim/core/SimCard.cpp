#include "sim/core/SimCard.h"

#include <cstring>

#include "sim/core/DefaultEdid.h"

namespace sim {
namespace {

// Forwards the bridge's JTAG pin register to the card's pin handler.
class JtagPinBlock final : public RegisterBlock {
public:
    explicit JtagPinBlock(SimCard& card) : card_(card) {}
    uint32_t read32(uint32_t) override { return card_.jtagPinHandler().read(); }
    void write32(uint32_t, uint32_t value) override { card_.jtagPinHandler().write(value); }

private:
    SimCard& card_;
};

char MemoryCode(uint32_t mb)
{
    switch (mb) {
        case 512:
            return '2';
        case 1024:
            return '3';
        case 2048:
            return '4';
        case 4096:
            return '5';
        case 8192:
            return '6';
        default:
            return '1';
    }
}

uint32_t ArbMemoryCode(uint32_t mb)
{
    switch (mb) {
        case 256:
            return 0;
        case 1024:
            return 1;
        case 2048:
            return 2;
        case 4096:
            return 3;
        default:
            return 4;  // sizes the arbiter has no code for
    }
}

}  // namespace

SimCard::SimCard(const CardConfig& spec, int index, std::shared_ptr<SimClock> clock, std::shared_ptr<StateFile> state)
    : spec_(spec),
      index_(index),
      clock_(std::move(clock)),
      state_(std::move(state)),
      jtag_(std::make_shared<DefaultJtagPinHandler>()),
      dma_(std::make_shared<ZeroDmaEngine>())
{
    buildVpd();
    buildBlocks();
}

PlxDeviceKey SimCard::functionKey() const
{
    PlxDeviceKey k;
    k.setBus(static_cast<uint8_t>(2 + 2 * index_));
    k.setSlot(4);
    k.setFunction(0);
    k.setVendorId(kVendor);
    k.setDeviceId(spec_.deviceId());
    k.setPlxChip(spec_.chip);
    k.setDriverNumber(static_cast<uint8_t>(index_));
    return k;
}

PlxDeviceKey SimCard::bridgeKey() const
{
    PlxDeviceKey k;
    k.setBus(static_cast<uint8_t>(1 + 2 * index_));
    k.setSlot(0);
    k.setFunction(0);
    k.setVendorId(kVendor);
    k.setDeviceId(kBridgeChip);
    k.setPlxChip(kBridgeChip);
    k.setDriverNumber(static_cast<uint8_t>(index_));
    return k;
}

PlxDeviceKey SimCard::shadowKey() const
{
    PlxDeviceKey k = functionKey();
    k.setPlxChip(0);
    return k;
}

void SimCard::buildVpd()
{
    uint8_t* block = vpd_.data() + 128;
    size_t at = 0;
    auto put = [&](uint8_t b) {
        if (at < 128)
            block[at++] = b;
    };
    auto putText = [&](const std::string& text) {
        for (char c : text)
            put(static_cast<uint8_t>(c));
    };
    if (!spec_.vpd.empty()) {
        for (uint8_t b : spec_.vpd)
            put(b);
        return;
    }
    put(0x82);  // identifier string
    put(0x00);
    put(static_cast<uint8_t>(spec_.product.size()));
    putText(spec_.product);
    put(0x90);  // read-only fields
    put(0x00);
    put(static_cast<uint8_t>(3 + spec_.serial.size() + 7));
    put('S');
    put('N');
    put(static_cast<uint8_t>(spec_.serial.size()));
    putText(spec_.serial);
    put('V');  // vendor field: unused, clock flag, memory code, '0'
    put('0');
    put(4);
    put('0');
    put(spec_.clock165 ? '1' : '0');
    put(static_cast<uint8_t>(MemoryCode(spec_.memoryMB)));
    put('0');
    put(0x78);  // end tag
}

std::shared_ptr<Eeprom24> SimCard::makeEeprom(EepromKind kind, int slot)
{
    if (kind == EepromKind::Cat24C208)
        return std::make_shared<EepromCat24C208>(state_, slot, clock_);
    return std::make_shared<EepromAt24C04>(state_, slot, clock_);
}

void SimCard::buildBlocks()
{
    staticData_ = std::make_shared<StaticProcessorData>();
    StateFile* state = state_.get();
    mailbox_ = std::make_shared<MailboxBlock>(
        [state](uint32_t& fpga, uint32_t& firmware) {
            fpga = state->readU32(StateFile::kFpgaVersionAt);
            firmware = state->readU32(StateFile::kFirmwareVersionAt);
        },
        staticData_);
    vidIn_ = std::make_shared<VidInBlock>(clock_, &signal_);
    imf_ = std::make_shared<ImfBlock>(clock_, &signal_);
    crc_ = std::make_shared<CrcBlock>(clock_, &signal_);
    sync_ = std::make_shared<SyncBlock>(&signal_);
    irq_ = std::make_shared<IrqBlock>();
    smux_ = std::make_shared<SmuxBlock>();
    arb_ = std::make_shared<ArbBlock>(ArbMemoryCode(spec_.memoryMB));
    eventFifo_ = std::make_shared<EventFifoBlock>();
    auto bus0 = std::make_shared<I2cBus>();
    auto bus1 = std::make_shared<I2cBus>();
    i2c0_ = std::make_shared<I2cMasterBlock>(bus0);
    i2c1_ = std::make_shared<I2cMasterBlock>(bus1);

    VidInBlock* vidIn = vidIn_.get();
    if (spec_.model == CardModel::DisplayPort) {
        eeproms_[0] = makeEeprom(EepromKind::At24C04, kEepromSlotDisplayPort);
        bus0->attach(eeproms_[0], [vidIn] { return vidIn->dpEdidSelected(); });
    } else if (spec_.model == CardModel::HdmiDvi) {
        eeproms_[1] = makeEeprom(spec_.hdmiEeprom, kEepromSlotHdmi);
        eeproms_[2] = makeEeprom(spec_.dviEeprom, kEepromSlotDvi);
        bus1->attach(eeproms_[1], [vidIn] { return vidIn->hdmiEdidSelected(); });
        bus1->attach(eeproms_[2], [vidIn] { return vidIn->dviEdidSelected(); });
    }

    bar2_.map(0x00000, 0x1000, vidIn_);
    bar2_.map(0x02000, CrcBlock::kBase - 0x02000, imf_);
    bar2_.map(CrcBlock::kBase, CrcBlock::kSize, crc_);
    bar2_.map(0x03000, 0x1000, sync_);
    bar2_.map(0x07000, 0x1000, i2c0_);
    bar2_.map(0x08000, 0x1000, std::make_shared<TimerBlock>(clock_));
    bar2_.map(0x09000, 0x1000, irq_);
    bar2_.map(0x0B000, 0x1000, i2c1_);
    bar2_.map(0x0E000, 0x1000, smux_);
    bar2_.map(0x0F000, MailboxBlock::kSize, mailbox_);
    bar2_.map(0x0F200, 0x10, eventFifo_);
    bar2_.map(0x10000, 0x2000, arb_);

    bridgeBar0_.map(JtagPinHandler::kOffset, 4, std::make_shared<JtagPinBlock>(*this));
}

Eeprom24* SimCard::eeprom(EdidInput input) const
{
    switch (input) {
        case EdidInput::DisplayPort:
            return eeproms_[0].get();
        case EdidInput::Hdmi:
            return eeproms_[1].get();
        case EdidInput::Dvi:
            return eeproms_[2].get();
    }
    return nullptr;
}

void SimCard::setProcessorData(std::shared_ptr<CardProcessorData> data)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    mailbox_->setData(data ? std::move(data) : staticData_);
}

void SimCard::setJtagPinHandler(std::shared_ptr<JtagPinHandler> handler)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    jtag_ = handler ? std::move(handler) : std::make_shared<DefaultJtagPinHandler>();
}

uint32_t SimCard::fpgaVersion() const
{
    return state_->readU32(StateFile::kFpgaVersionAt);
}

uint32_t SimCard::firmwareVersion() const
{
    return state_->readU32(StateFile::kFirmwareVersionAt);
}

void SimCard::setVersions(uint32_t fpga, uint32_t firmware)
{
    state_->writeU32(StateFile::kFpgaVersionAt, fpga);
    state_->writeU32(StateFile::kFirmwareVersionAt, firmware);
}

void SimCard::resetFunction()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    bar2_.reset();
    functionBar0_.reset();
    ++resets_;
    readyAtNs_ = clock_->nowNs() + int64_t(spec_.readyAfterResetMs) * 1000000;
}

bool SimCard::registersReady()
{
    return readyAtNs_ == 0 || clock_->nowNs() >= readyAtNs_;
}

PlxStatus ZeroDmaEngine::transfer(SimCard&, const PlxDmaParams& params, uint64_t, CardLock&)
{
    if (params.ByteCount)
        std::memset(params.UserBuffer, 0, params.ByteCount);
    return ApiSuccess;
}

}  // namespace sim
