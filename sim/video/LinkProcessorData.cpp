#include "sim/video/LinkProcessorData.h"

#include "sim/video/FrameCrc.h"
#include "sim/video/InfoFrames.h"
#include "sim/video/ModeCodes.h"
#include "sim/timing/SignalFromMode.h"

namespace sim {

LinkProcessorData::LinkProcessorData(std::vector<LinkSource> inputs, StaticProcessorData& data, InputSignal* signal,
                                     CrcBlock* crc)
    : inputs_(std::move(inputs)), data_(data), signal_(signal), crc_(crc)
{
    // Where a card has several inputs, the measured signal is the active one's.
    if (signal_ && inputs_.size() > 1 && source().modeGiven)
        ApplyVideoMode(source().mode, 1, signal_);
    applyInput();
}

void LinkProcessorData::applyInput()
{
    const LinkSource& s = source();
    applyCrc();

    const bool locked = !signal_ || signal_->locked;
    LinkStatusReport& link = data_.link;
    link.flags = static_cast<uint8_t>((s.mode.interlaced ? 0 : 0x01) | (locked ? 0x02 : 0));
    const int depthCode = s.depth == 6 ? 0 : s.depth == 8 ? 1 : s.depth == 10 ? 2 : 3;
    link.format =
        static_cast<uint8_t>(s.colorFormat | depthCode << 2 | (s.structure3d >= 0 ? 0x20 : 0) | (s.avMute ? 0x80 : 0));
    link.frameRate10 = static_cast<uint16_t>((RefreshMilliHz(s.mode) + 50) / 100);
    link.pixelClockKHz = s.mode.pixelClockHz / 1000;
    link.width = static_cast<uint16_t>(s.mode.hActive);
    link.height = static_cast<uint16_t>(s.mode.frameLines());
    link.structure3d = static_cast<uint8_t>(s.structure3d >= 0 ? s.structure3d : 0);

    AudioStatusReport& audio = data_.audio;
    audio.flags = s.hdmi ? 0 : 1;
    audio.channels = static_cast<uint8_t>(s.audioChannels);
    audio.bitsPerSample = static_cast<uint8_t>(s.audioBits);
    audio.sampleRate = s.audioRate;

    // A DVI source sends no packets: the processor reports zeros.
    data_.packets.clear();
    if (s.hdmi) {
        data_.packets[130] = AviInfoFrame(s);
        data_.packets[131] = SpdInfoFrame(s);
        data_.packets[132] = AudioInfoFrame(s);
        data_.packets[133] = MpegInfoFrame(s);
        data_.packets[134] = VendorInfoFrame(s);
        data_.packets[241] = AudioChannelStatus(s);
    }
}

void LinkProcessorData::applyCrc()
{
    if (crc_) {
        const std::array<uint32_t, 3> crc = FrameCrcOf(source(), 0);
        crc_->setCrc(crc[0], crc[1], crc[2]);
    }
}

void LinkProcessorData::setControl(uint8_t value)
{
    data_.setControl(value);
    if (value < inputs_.size() && value != active_) {
        active_ = value;
        // The inputs of one card carry one pixel per clock.
        if (signal_)
            ApplyVideoMode(source().mode, 1, signal_);
        applyInput();
    }
}

LinkStatusReport LinkProcessorData::linkStatus()
{
    return data_.linkStatus();
}

AudioStatusReport LinkProcessorData::audioStatus()
{
    return data_.audioStatus();
}

bool LinkProcessorData::packet(uint8_t selector, std::vector<uint8_t>& data)
{
    return data_.packet(selector, data);
}

}  // namespace sim
