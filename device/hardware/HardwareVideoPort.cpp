#include "device/hardware/HardwareVideoPort.h"

#include "device/hardware/Hardware_TRV04.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

#include <cstring>
#include <functional>

namespace trv::dev {

// An EEPROM of the card with the switch that connects it to the host.
class HardwareVideoPort::Eeprom final : public EdidEepromPort {
public:
    Eeprom(Class_I2C_Device_24C_Series& chip, std::function<void(bool)> selectPath)
        : chip_(chip), selectPath_(std::move(selectPath))
    {
    }
    void RequestBus() override { chip_.RequestBus(); }
    void ReleaseBus() override { chip_.ReleaseBus(); }
    void SelectHostPath(bool host) override { selectPath_(host); }
    int BlockCount() override { return chip_.blockCount; }
    int ReadBlock(int block, uint8_t* data) override { return chip_.ReadBlock(block, data); }
    int WriteBlock(int block, const uint8_t* data) override { return chip_.WriteBlock(block, data); }
    Class_I2C_Device_24C_Series* Chip() const { return &chip_; }

private:
    Class_I2C_Device_24C_Series& chip_;
    std::function<void(bool)> selectPath_;
};

HardwareVideoPort::HardwareVideoPort(Hardware_TRV& hardware) : hardware_(hardware) {}

HardwareVideoPort::~HardwareVideoPort() = default;

int HardwareVideoPort::GetTiming(VideoTiming& timing)
{
    return hardware_.GetTiming(&timing);
}

int HardwareVideoPort::SetPixelFormat(const CaptureFormat& format)
{
    hardware_.SetPixelFormat(format);
    return 0;
}

int HardwareVideoPort::SetCrop(const CaptureFormat& format, int cardCount)
{
    return hardware_.SetCrop(format, cardCount);
}

int HardwareVideoPort::GetFrameGeometry(FrameGeometry& geometry)
{
    return hardware_.GetFrameGeometry(&geometry);
}

bool HardwareVideoPort::VideoActive()
{
    StreamArbiter& streams = hardware_.Streams();
    const StreamArbiter::Hold hold(streams);
    return streams.VideoRunning(hold);
}

int HardwareVideoPort::GetMemorySize()
{
    return hardware_.arb.GetMemorySize();
}

int HardwareVideoPort::GetLastSlot()
{
    return static_cast<int>(hardware_.arb.GetLastSlot());
}

int HardwareVideoPort::GetFillLevel()
{
    return static_cast<int>(hardware_.arb.GetFillLevel());
}

bool HardwareVideoPort::IsLocked()
{
    return hardware_.imf.IsLocked();
}

bool HardwareVideoPort::SyncStatusBitClear(int bit)
{
    switch (bit) {
        case 0:
            return hardware_.sync.StatusBit0Clear();
        case 1:
            return hardware_.sync.StatusBit1Clear();
        case 3:
            return hardware_.sync.StatusBit3Clear();
        default:
            return hardware_.sync.StatusBit4Clear();
    }
}

void HardwareVideoPort::CrcSetMasks(uint16_t r, uint16_t g, uint16_t b)
{
    hardware_.crc.SetMasks(CrcMasks{r, g, b});
}

void HardwareVideoPort::CrcSetTargets(int32_t r, int32_t g, int32_t b)
{
    hardware_.crc.SetTargets(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
}

void HardwareVideoPort::CrcArm()
{
    hardware_.crc.Arm();
}

void HardwareVideoPort::CrcSetEnable(bool enable)
{
    hardware_.crc.SetEnable(enable ? 1u : 0u);
}

int HardwareVideoPort::CrcReadCounters(CrcCounters& c)
{
    return hardware_.crc.ReadCounters(c.r, c.g, c.b, c.total, c.frames);
}

int HardwareVideoPort::CrcReadFrameCrc(int32_t& r, int32_t& g, int32_t& b)
{
    uint32_t cr = 0, cg = 0, cb = 0;
    const int result = hardware_.crc.ReadFrameCrc(cr, cg, cb);
    if (result < 0)
        return result;
    r = static_cast<int32_t>(cr);
    g = static_cast<int32_t>(cg);
    b = static_cast<int32_t>(cb);
    return 0;
}

int HardwareVideoPort::ReadLinkStatus(LinkStatus& status)
{
    return hardware_.nios->ReadLinkStatus(&status);
}

int HardwareVideoPort::ReadProcessorBlock(int selector, int length, uint8_t* data)
{
    // The mailbox wants room for its largest packet.
    uint8_t reply[64] = {};
    const int result = hardware_.nios->ReadBlock(static_cast<uint8_t>(selector), length, reply);
    if (result < 0)
        return result;
    std::memcpy(data, reply, static_cast<std::size_t>(length));
    return 0;
}

EdidEepromPort* HardwareVideoPort::EdidEeprom(int inputType)
{
    Class_I2C_Device_24C_Series* chip = nullptr;
    std::function<void(bool)> select;
    std::size_t slot = 0;
    if (auto* dp = dynamic_cast<Hardware_TRV04_DP*>(&hardware_); dp && inputType == INPUT_TYPE_DP) {
        chip = &dp->edidEeprom;
        select = [dp](bool on) { dp->vidIn.SetControlBit8(on); };
        slot = 0;
    } else if (auto* ksto = dynamic_cast<Hardware_TRV04_KSTO*>(&hardware_); ksto && inputType == INPUT_TYPE_HDMI) {
        chip = ksto->HdmiEdidEeprom();
        select = [ksto](bool on) { ksto->vidIn.SelectHdmiEdid(on); };
        slot = 1;
    } else if (ksto && inputType == INPUT_TYPE_DVI) {
        chip = ksto->DviEdidEeprom();
        select = [ksto](bool on) { ksto->vidIn.SelectDviEdid(on); };
        slot = 2;
    }
    if (!chip)
        return nullptr;
    // Detection may find another chip after a failure: keep the adapter current.
    if (!eeproms_[slot] || eeproms_[slot]->Chip() != chip)
        eeproms_[slot] = std::make_unique<Eeprom>(*chip, std::move(select));
    return eeproms_[slot].get();
}

void HardwareVideoPort::SetCropInvalidCallback(std::function<void()> callback)
{
    hardware_.SetCropInvalidCallback(std::move(callback));
}

}  // namespace trv::dev
