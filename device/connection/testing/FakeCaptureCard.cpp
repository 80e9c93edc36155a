#include "device/connection/testing/FakeCaptureCard.h"

#include "device/core/EException.h"
#include "trvapi32_errors.h"

#include <cstdio>
#include <cstring>

namespace fakecard {

Eeprom::Eeprom(int count) : blocks(static_cast<std::size_t>(count))
{
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t i = 0; i < 128; ++i)
            blocks[b][i] = static_cast<uint8_t>(b * 128 + i);
}

int Eeprom::ReadBlock(int block, uint8_t* data)
{
    transferSawPath = busHeld > 0 && hostPath;
    if (block < 0 || block >= BlockCount())
        return ERR_UNSUPPORTED_EDID_BLOCK;
    std::memcpy(data, blocks[static_cast<std::size_t>(block)].data(), 128);
    return 0;
}

int Eeprom::WriteBlock(int block, const uint8_t* data)
{
    transferSawPath = busHeld > 0 && hostPath;
    if (block < 0 || block >= BlockCount())
        return ERR_UNSUPPORTED_EDID_BLOCK;
    std::memcpy(blocks[static_cast<std::size_t>(block)].data(), data, 128);
    return 0;
}

int FakeVideoPort::GetTiming(VideoTiming& t)
{
    if (timingError)
        return timingError;
    t = timing;
    return 0;
}

int FakeVideoPort::SetPixelFormat(const CaptureFormat& format)
{
    pixelFormats.push_back(format);
    return 0;
}

int FakeVideoPort::SetCrop(const CaptureFormat& format, int cardCount)
{
    crops.emplace_back(format, cardCount);
    return setCropError;
}

int FakeVideoPort::GetFrameGeometry(FrameGeometry& g)
{
    const int bytesPerPixel = g.bytesPerPixel;
    const int trailer = g.trailerBytes;
    g = geometry;
    g.bytesPerPixel = bytesPerPixel;
    g.trailerBytes = trailer;
    return 0;
}

int FakeVideoPort::CrcReadCounters(CrcCounters& c)
{
    if (countersError)
        return countersError;
    c = counters;
    return 0;
}

int FakeVideoPort::CrcReadFrameCrc(int32_t& r, int32_t& g, int32_t& b)
{
    r = frameCrc[0];
    g = frameCrc[1];
    b = frameCrc[2];
    return 0;
}

int FakeVideoPort::ReadLinkStatus(LinkStatus& status)
{
    if (mailboxError)
        return mailboxError;
    status = link;
    return 0;
}

int FakeVideoPort::ReadProcessorBlock(int selector, int length, uint8_t* data)
{
    if (mailboxError)
        return mailboxError;
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(selector + i);
    return 0;
}

EdidEepromPort* FakeVideoPort::EdidEeprom(int inputType)
{
    auto it = eeproms.find(inputType);
    return it == eeproms.end() ? nullptr : it->second.get();
}

void FakeVideoPort::SetCropInvalidCallback(std::function<void()> callback)
{
    std::lock_guard lock(callbackMutex_);
    cropCallback_ = std::move(callback);
}

std::function<void()> FakeVideoPort::CropCallback()
{
    std::lock_guard lock(callbackMutex_);
    return cropCallback_;
}

void FakeVideoPort::FireCropInvalid()
{
    std::function<void()> callback = CropCallback();
    if (callback)
        callback();
}

Card::Card(std::string serial, int deviceType) : serial_(std::move(serial)), deviceType_(deviceType) {}

int Card::Open()
{
    if (openError)
        return openError;
    ++opens;
    open_ = true;
    return 0;
}

int Card::Close()
{
    open_ = false;
    return 0;
}

void Card::DumpRegisters(unsigned groupMask, char* text, int textSize)
{
    std::snprintf(text, static_cast<std::size_t>(textSize), "block %u of %s\n", groupMask, serial_.c_str());
}

VideoCardPort* Card::VideoPort()
{
    return open_ && !portMissing ? &port : nullptr;
}

Device::Device(int cardCount, int activeCards) : active_(activeCards < 0 ? cardCount : activeCards)
{
    for (int i = 0; i < cardCount; ++i) {
        cards.push_back(std::make_unique<Card>("K0000" + std::to_string(100 + i)));
        cards.back()->Open();
    }
}

CaptureCard* Device::GetCaptureCard(int index)
{
    if (index < 0 || index >= GetCardCount())
        throw EException(ERR_NO_SUCH_CARD);
    return cards[static_cast<std::size_t>(index)].get();
}

}  // namespace fakecard
