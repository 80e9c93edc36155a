#include <algorithm>
#include <numeric>

#include "device/hwio/HWIO_VidIn.h"
#include "device/hwio/DetectEdidEeprom.h"
#include "sim/core/DefaultEdid.h"
#include "tests/device/hwio/HwioFixture.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

std::vector<uint8_t> Pattern(uint8_t seed)
{
    std::vector<uint8_t> p(128);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(seed + 7 * i);
    return p;
}

// I2C writes of a card's bus-0 or bus-1 master in the access log.
size_t BusAccesses(sim::SimCard& card, uint32_t blockOffset)
{
    auto log = card.accessLog().entries();
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const sim::RegisterAccess& a) {
        return a.offset >= blockOffset && a.offset < blockOffset + 0x1000;
    }));
}

class DpEepromTest : public HwioFixture {
protected:
    void SetUp() override
    {
        open(kDp);
        vidIn = std::make_unique<HWIO_VidIn_DP>(bar2);
        i2c = std::make_unique<HWIO_I2C0>(bar2);
        irq = std::make_unique<HWIO_IRQ>(bar2);
        eeprom = std::make_unique<Class_I2C_Device_AT24C04>(i2c.get(), irq.get());
    }
    // The library's access sequence for an EDID block of the input.
    template <typename F>
    int access(F f)
    {
        eeprom->RequestBus();
        vidIn->SetControlBit8(true);
        int rc = f();
        vidIn->SetControlBit8(false);
        eeprom->ReleaseBus();
        return rc;
    }
    std::unique_ptr<HWIO_VidIn_DP> vidIn;
    std::unique_ptr<HWIO_I2C0> i2c;
    std::unique_ptr<HWIO_IRQ> irq;
    std::unique_ptr<Class_I2C_Device_AT24C04> eeprom;
};

TEST_F(DpEepromTest, ReadsTheDefaultEdid)
{
    std::vector<uint8_t> expected = sim::DefaultEdid(sim::EdidKind::DisplayPort);
    uint8_t block[128];
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(access([&] { return eeprom->ReadBlock(b, block); }), 0);
        EXPECT_TRUE(std::equal(block, block + 128, expected.begin() + 128 * b)) << b;
    }
    EXPECT_EQ(card->irq().bits(), 0u);
}

TEST_F(DpEepromTest, WritesBlock1InPagesAtWordAddresses0x80To0xFF)
{
    std::vector<uint8_t> data = Pattern(3);
    int64_t before = elapsedMs();
    ASSERT_EQ(access([&] { return eeprom->WriteBlock(1, data.data()); }), 0);
    EXPECT_GE(elapsedMs() - before, 8 * 5);
    std::vector<uint8_t> contents = card->eeprom(sim::EdidInput::DisplayPort)->contents();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), contents.begin() + 128));
    EXPECT_EQ(contents[0], 0x00);  // block 0 untouched
    EXPECT_EQ(contents[1], 0xFF);
    uint8_t back[128];
    ASSERT_EQ(access([&] { return eeprom->ReadBlock(1, back); }), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back));
}

TEST_F(DpEepromTest, BadBlockOrBufferTouchesNoBus)
{
    card->accessLog().setEnabled(true);
    uint8_t block[128] = {};
    EXPECT_EQ(eeprom->WriteBlock(2, block), ERR_UNSUPPORTED_EDID_BLOCK);
    EXPECT_EQ(eeprom->ReadBlock(2, block), ERR_UNSUPPORTED_EDID_BLOCK);
    EXPECT_EQ(eeprom->WriteBlock(0, nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(eeprom->ReadBlock(0, nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(BusAccesses(*card, 0x7000), 0u);
}

TEST_F(DpEepromTest, RefusedFirstDataByteStopsBeforeLaterPages)
{
    std::vector<uint8_t> before = card->eeprom(sim::EdidInput::DisplayPort)->contents();
    card->i2c(0).bus().faults().nakDataByte = 1;  // byte 0 is the word address
    std::vector<uint8_t> data = Pattern(9);
    EXPECT_EQ(access([&] { return eeprom->WriteBlock(0, data.data()); }), ERR_HW_NAK);
    EXPECT_FALSE(card->i2c(0).bus().started());
    EXPECT_EQ(card->eeprom(sim::EdidInput::DisplayPort)->contents(), before);
}

TEST_F(DpEepromTest, EepromIsUnreachableWithoutItsPath)
{
    uint8_t block[128];
    EXPECT_EQ(eeprom->ReadBlock(0, block), ERR_HW_NAK);
}

TEST_F(DpEepromTest, StuckBusTimesOutAfterTheWaitLimit)
{
    card->i2c(0).bus().faults().stuck = true;
    int64_t before = elapsedMs();
    EXPECT_EQ(i2c->Enable(), ERR_HW_TIMEOUT);
    EXPECT_EQ(elapsedMs() - before, 2000);
    uint8_t block[128];
    EXPECT_EQ(access([&] { return eeprom->ReadBlock(0, block); }), ERR_HW_TIMEOUT);
}

TEST_F(DpEepromTest, StartNotGranted)
{
    card->i2c(0).bus().faults().refuseStart = true;
    std::unique_ptr<Class_I2C_Device_24C_Series> found;
    vidIn->SetControlBit8(true);
    EXPECT_EQ(DetectEdidEeprom(i2c.get(), irq.get(), found), ERR_HW_CONFLICT);
    EXPECT_EQ(found, nullptr);
    uint8_t block[128];
    EXPECT_EQ(eeprom->ReadBlock(0, block), ERR_HW_CONFLICT);
}

class KstoEepromTest : public HwioFixture {
protected:
    void setUp(const char* json)
    {
        open(json);
        vidIn = std::make_unique<HWIO_VidIn_KSTO>(bar2);
        i2c = std::make_unique<HWIO_I2C1>(bar2);
        irq = std::make_unique<HWIO_IRQ>(bar2);
    }
    std::unique_ptr<Class_I2C_Device_24C_Series> detect(bool hdmi)
    {
        std::unique_ptr<Class_I2C_Device_24C_Series> found;
        irq->Request(1);
        hdmi ? vidIn->SelectHdmiEdid(true) : vidIn->SelectDviEdid(true);
        EXPECT_EQ(DetectEdidEeprom(i2c.get(), irq.get(), found), 0);
        hdmi ? vidIn->SelectHdmiEdid(false) : vidIn->SelectDviEdid(false);
        irq->Release(1);
        return found;
    }
    template <typename F>
    int access(bool hdmi, F f)
    {
        irq->Request(1);
        hdmi ? vidIn->SelectHdmiEdid(true) : vidIn->SelectDviEdid(true);
        int rc = f();
        hdmi ? vidIn->SelectHdmiEdid(false) : vidIn->SelectDviEdid(false);
        irq->Release(1);
        return rc;
    }
    std::unique_ptr<HWIO_VidIn_KSTO> vidIn;
    std::unique_ptr<HWIO_I2C1> i2c;
    std::unique_ptr<HWIO_IRQ> irq;
};

TEST_F(KstoEepromTest, DetectsBothKinds)
{
    setUp(kKsto);
    auto hdmi = detect(true);
    auto dvi = detect(false);
    ASSERT_NE(hdmi, nullptr);
    ASSERT_NE(dvi, nullptr);
    EXPECT_NE(dynamic_cast<Class_I2C_Device_CAT24C208*>(hdmi.get()), nullptr);
    EXPECT_EQ(hdmi->blockCount, 4);
    EXPECT_NE(dynamic_cast<Class_I2C_Device_AT24C04*>(dvi.get()), nullptr);
    EXPECT_EQ(dvi->blockCount, 2);
}

TEST_F(KstoEepromTest, DetectsConfiguredKinds)
{
    setUp(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F1",
              "inputs": {"hdmi": {"eeprom": "at24c04"}, "dvi": {"eeprom": "cat24c208"}}}]})");
    EXPECT_EQ(detect(true)->blockCount, 2);
    EXPECT_EQ(detect(false)->blockCount, 4);
}

TEST_F(KstoEepromTest, Cat24C208UpperBlocksUseSegment1)
{
    setUp(kKsto);
    auto hdmi = detect(true);
    std::vector<uint8_t> b2 = Pattern(0x20), b3 = Pattern(0x30);
    int64_t before = elapsedMs();
    ASSERT_EQ(access(true, [&] { return hdmi->WriteBlock(3, b3.data()); }), 0);
    EXPECT_GE(elapsedMs() - before, 10 * 50 + 2 * 5);
    ASSERT_EQ(access(true, [&] { return hdmi->WriteBlock(2, b2.data()); }), 0);
    std::vector<uint8_t> contents = card->eeprom(sim::EdidInput::Hdmi)->contents();
    EXPECT_TRUE(std::equal(b2.begin(), b2.end(), contents.begin() + 256));
    EXPECT_TRUE(std::equal(b3.begin(), b3.end(), contents.begin() + 384));
    std::vector<uint8_t> edid = sim::DefaultEdid(sim::EdidKind::Hdmi);
    EXPECT_TRUE(std::equal(edid.begin(), edid.end(), contents.begin()));  // segment 0 untouched

    uint8_t back[128];
    ASSERT_EQ(access(true, [&] { return hdmi->ReadBlock(3, back); }), 0);
    EXPECT_TRUE(std::equal(b3.begin(), b3.end(), back));
    ASSERT_EQ(access(true, [&] { return hdmi->ReadBlock(1, back); }), 0);
    EXPECT_TRUE(std::equal(edid.begin() + 128, edid.end(), back));
    // The write enable is back off.
    auto* cat = dynamic_cast<sim::EepromCat24C208*>(card->eeprom(sim::EdidInput::Hdmi));
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->config(), 0x06);
}

TEST_F(KstoEepromTest, UpperBlockReadSetsTheSegmentBeforeTheOffset)
{
    setUp(kKsto);
    auto hdmi = detect(true);
    card->accessLog().setEnabled(true);
    uint8_t back[128];
    ASSERT_EQ(access(true, [&] { return hdmi->ReadBlock(3, back); }), 0);
    std::vector<uint32_t> sent;  // bytes written to bus 1's data register
    for (const auto& a : card->accessLog().entries())
        if (a.write && a.offset == 0xB010)
            sent.push_back(a.value);
    EXPECT_EQ(sent, (std::vector<uint32_t>{0x60, 0x01, 0xA0, 0x80, 0xA1}));
}

TEST_F(KstoEepromTest, InputsKeepTheirOwnEdids)
{
    setUp(kKsto);
    auto hdmi = detect(true);
    auto dvi = detect(false);
    std::vector<uint8_t> data = Pattern(0x44);
    ASSERT_EQ(access(false, [&] { return dvi->WriteBlock(0, data.data()); }), 0);
    uint8_t back[128];
    ASSERT_EQ(access(true, [&] { return hdmi->ReadBlock(0, back); }), 0);
    std::vector<uint8_t> edid = sim::DefaultEdid(sim::EdidKind::Hdmi);
    EXPECT_TRUE(std::equal(back, back + 128, edid.begin()));
    ASSERT_EQ(access(false, [&] { return dvi->ReadBlock(0, back); }), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back));
}

}  // namespace

namespace {

TEST_F(DpEepromTest, PageWriteWrapsInsideItsSixteenBytes)
{
    std::vector<uint8_t> data(20);
    std::iota(data.begin(), data.end(), 0x40);
    vidIn->SetControlBit8(true);
    ASSERT_EQ(eeprom->WriteRegisters(0xA0, 0x18, data.data(), 20), 0);
    std::vector<uint8_t> c = card->eeprom(sim::EdidInput::DisplayPort)->contents();
    // Bytes 0-7 fill 0x18-0x1F, 8-15 wrap to 0x10-0x17, 16-19 overwrite 0x18-0x1B.
    const uint8_t expected[16] = {0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
                                  0x50, 0x51, 0x52, 0x53, 0x44, 0x45, 0x46, 0x47};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c[0x10 + i], expected[i]) << i;
    EXPECT_EQ(c[0x20], sim::DefaultEdid(sim::EdidKind::DisplayPort)[0x20]);
}

TEST_F(DpEepromTest, DeviceIsBusyForItsWriteCycle)
{
    vidIn->SetControlBit8(true);
    const uint8_t byte = 0x77;
    i2c->Reset();
    ASSERT_EQ(i2c->Start(), 0);
    ASSERT_EQ(i2c->WriteByte(0xA0), 0);
    ASSERT_EQ(i2c->WriteByte(0x05), 0);
    ASSERT_EQ(i2c->WriteByte(byte), 0);
    ASSERT_EQ(i2c->Stop(), 0);
    ASSERT_EQ(i2c->Start(), 0);
    EXPECT_EQ(i2c->WriteByte(0xA0), ERR_HW_NAK);
    i2c->Stop();
    model->time.advance(std::chrono::milliseconds(5));
    ASSERT_EQ(i2c->Start(), 0);
    EXPECT_EQ(i2c->WriteByte(0xA0), 0);
    i2c->Stop();
    EXPECT_EQ(card->eeprom(sim::EdidInput::DisplayPort)->contents()[5], byte);
}

}  // namespace

}  // namespace trv::dev
