#include "device/connection/Connection_TRV04_Audio.h"

#include "device/connection/CaptureCard.h"
#include "device/connection/PropertyChecker.h"
#include "device/hardware/VideoCardPort.h"
#include "device/core/EException.h"
#include "device/hardware/Hardware_TRV.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

struct ProcessorBlock {
    int id;
    int selector;
};
constexpr ProcessorBlock kAudioBlocks[] = {{PROP_INFOFRAME_AUDIO, 132}, {PROP_AUDIO_CHANNEL_STATUS, 241}};

constexpr int kAudioChannels = 8;
// The card counts audio blocks in these units.
constexpr int kUnitBytes = 16;

}  // namespace

Connection_TRV04_Audio::Connection_TRV04_Audio(CaptureDevice* device) : Connection_TRV(device)
{
    AddPropertyTable(kAudioProperties);
}

int Connection_TRV04_Audio::Open()
{
    // The audio input stays stopped until a capture starts.
    if (Hardware_TRV* hardware = MasterHardware())
        hardware->HoldAudioInput();
    return 0;
}

Hardware_TRV* Connection_TRV04_Audio::MasterHardware() const
{
    VideoCardPort* port = Card(0).VideoPort();
    if (!port)
        throw EException(ERR_DEVICE_NOT_OPEN);
    return port->Hardware();
}

int Connection_TRV04_Audio::GroupIo(int group, bool commit)
{
    if (group == PROP_GROUP_FORMAT)
        return commit ? CommitChannels() : UpdateChannels();
    if (group == PROP_GROUP_AUDIO_STATUS)
        return commit ? 0 : UpdateStatus();
    return Connection_TRV::GroupIo(group, commit);
}

int Connection_TRV04_Audio::CommitChannels()
{
    Hardware_TRV* hardware = MasterHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    uint32_t mask = 0;
    for (int channel = 0; channel < kAudioChannels; ++channel)
        if (Values().Get(PROP_AUDIO_CHANNEL_ENABLE + channel) != 0)
            mask |= 1u << channel;
    pendingUnits_ = hardware->SetAudioChannels(mask);
    if (pendingUnits_ != blockUnits_)
        blockSizeChanged_ = true;
    return 0;
}

int Connection_TRV04_Audio::UpdateChannels()
{
    Hardware_TRV* hardware = MasterHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    StreamArbiter& streams = hardware->Streams();
    const StreamArbiter::Hold hold(streams);
    if (streams.AudioRunning(hold))
        return ERR_CAPTURE_ALREADY_STARTED;
    blockUnits_ = pendingUnits_;
    Values().Set(PROP_AUDIO_BLOCK_UNITS, blockUnits_);
    Values().Set(PROP_BLOCK_SIZE, static_cast<int64_t>(kUnitBytes) * blockUnits_);
    blockSizeChanged_ = false;
    return 0;
}

int Connection_TRV04_Audio::UpdateStatus()
{
    Hardware_TRV* hardware = MasterHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    AudioStatus status{};
    const int result = hardware->ReadAudioStatus(&status);
    if (result < 0)
        return result;
    Values().Set(PROP_AUDIO_STATUS_FLAG, status.audioStatusFlag);
    Values().Set(PROP_AUDIO_CHANNELS, status.audioChannels);
    Values().Set(PROP_AUDIO_BITS, status.audioBitsPerSample);
    Values().Set(PROP_AUDIO_SAMPLE_RATE, status.audioSampleRate);
    return 0;
}

int Connection_TRV04_Audio::TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode)
{
    if (property.Stored() || property.id == PROP_TIMER)
        return Connection_TRV::TransferProperty(property, size, buffer, mode);
    VideoCardPort* port = Card(0).VideoPort();
    if (!port)
        throw EException(ERR_DEVICE_NOT_OPEN);
    if (property.id == PROP_SIGNAL_PRESENT) {
        WritePropertyValue(property, buffer, 0, port->IsLocked() ? 1 : 0);
        return 0;
    }
    for (const ProcessorBlock& block : kAudioBlocks)
        if (block.id == property.id)
            return port->ReadProcessorBlock(block.selector, property.size, static_cast<uint8_t*>(buffer));
    return ERR_INVALID_PROPERTY;
}

}  // namespace trv::dev
