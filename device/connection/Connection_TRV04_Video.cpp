#include "device/connection/Connection_TRV04_Video.h"

#include "device/connection/CaptureCard.h"
#include "device/connection/CaptureDevice.h"
#include "device/connection/InputKinds.h"
#include "device/connection/PropertyChecker.h"
#include "device/hardware/VideoCardPort.h"
#include "device/core/EException.h"
#include "device/hardware/Hardware_TRV.h"
#include "trvapi32_errors.h"

#include <mutex>
#include <optional>

namespace trv::dev {

namespace {

// Card-processor blocks of the InfoFrames a video input reports.
struct InfoFrameBlock {
    int id;
    int selector;
};
constexpr InfoFrameBlock kInfoFrameBlocks[] = {
    {PROP_INFOFRAME_AVI, 130}, {PROP_INFOFRAME_SPD, 131}, {PROP_INFOFRAME_MPEG, 133}, {PROP_INFOFRAME_VENDOR, 134}};

// Where each measured timing value goes.
struct TimingField {
    int id;
    int32_t VideoTiming::*field;
};
constexpr TimingField kTimingFields[] = {
    {PROP_TIMING_PIXEL_CLOCK, &VideoTiming::pixelClock},
    {PROP_TIMING_HSYNC_WIDTH, &VideoTiming::hSyncWidth},
    {PROP_TIMING_HFRONT_PORCH, &VideoTiming::hFrontPorch},
    {PROP_TIMING_HBACK_PORCH, &VideoTiming::hBackPorch},
    {PROP_TIMING_HACTIVE, &VideoTiming::hActive},
    {PROP_TIMING_HTOTAL, &VideoTiming::hTotal},
    {PROP_TIMING_VSYNC_WIDTH, &VideoTiming::vSyncWidth},
    {PROP_TIMING_VFRONT_PORCH, &VideoTiming::vFrontPorch},
    {PROP_TIMING_VBACK_PORCH, &VideoTiming::vBackPorch},
    {PROP_TIMING_VACTIVE, &VideoTiming::vActive},
    {PROP_TIMING_VTOTAL, &VideoTiming::vTotal},
    {PROP_TIMING_INTERLACED, &VideoTiming::interlaced},
    {PROP_TIMING_FRAME_RATE, &VideoTiming::frameRate},
    {PROP_TIMING_HSYNC_POSITIVE, &VideoTiming::hSyncPositive},
    {PROP_TIMING_VSYNC_POSITIVE, &VideoTiming::vSyncPositive},
    {PROP_SYNC_STATUS_BIT7, &VideoTiming::syncStatusBit7},
};
// Horizontal values that add up over the cards; the front porch stays card 0's.
constexpr int kScaledTimingIds[] = {PROP_TIMING_PIXEL_CLOCK, PROP_TIMING_HSYNC_WIDTH, PROP_TIMING_HBACK_PORCH,
                                    PROP_TIMING_HACTIVE, PROP_TIMING_HTOTAL};

constexpr int kTrailerBytes = 32;

// Holds an EEPROM's bus and host path for one transfer, and gives both back
// also when the transfer raises.
class EdidPathHold {
public:
    explicit EdidPathHold(EdidEepromPort& eeprom) : eeprom_(eeprom)
    {
        eeprom_.RequestBus();
        try {
            eeprom_.SelectHostPath(true);
        } catch (...) {
            eeprom_.ReleaseBus();
            throw;
        }
    }
    ~EdidPathHold()
    {
        try {
            eeprom_.SelectHostPath(false);
        } catch (...) {
        }
        eeprom_.ReleaseBus();
    }
    EdidPathHold(const EdidPathHold&) = delete;
    EdidPathHold& operator=(const EdidPathHold&) = delete;

private:
    EdidEepromPort& eeprom_;
};

}  // namespace

struct Connection_TRV04_Video::CropLink {
    std::mutex mutex;
    Connection_TRV04_Video* connection;

    void Fire()
    {
        std::lock_guard lock(mutex);
        if (connection)
            connection->OnCropInvalid();
    }
};

Connection_TRV04_Video::Connection_TRV04_Video(CaptureDevice* device, int inputType)
    : Connection_TRV(device), inputType_(inputType), cropLink_(std::make_shared<CropLink>())
{
    cropLink_->connection = this;
    AddPropertyTable(kVideoProperties);
    if (IsDigitalInput(inputType))
        AddPropertyTable(kDigitalVideoProperties);
    if (IsTmdsInput(inputType))
        AddPropertyTable(kTmdsVideoProperties);
    if (IsLvdsInput(inputType))
        AddPropertyTable(kLvdsVideoProperties);
    if (IsLvdsArrayInput(inputType))
        AddPropertyTable(kLvdsArrayVideoProperties);
    committedCompare_ = {1, 1, 0xFFF0, 0xFFF0, 0xFFF0};
    // The cards start with the connection's defaults: CRC masks and pixel format.
    const auto mask = static_cast<uint16_t>(Values().Get(PROP_CRC_MASK_R));
    CaptureFormat format;
    format.pixelFormat = static_cast<int32_t>(Values().Get(PROP_PIXEL_FORMAT));
    for (int i = 0; i < CardCount(); ++i) {
        VideoCardPort& port = Port(i);
        port.SetCropInvalidCallback([link = cropLink_] { link->Fire(); });
        port.CrcSetMasks(mask, mask, mask);
        port.SetPixelFormat(format);
    }
    CreateCaptureThreads();
}

Connection_TRV04_Video::~Connection_TRV04_Video()
{
    {
        // Waits for a callback that is running; later ones find no connection.
        std::lock_guard lock(cropLink_->mutex);
        cropLink_->connection = nullptr;
    }
    for (int i = 0; i < CardCount(); ++i) {
        VideoCardPort* port = Card(i).VideoPort();
        if (port)
            port->SetCropInvalidCallback({});
    }
}

int Connection_TRV04_Video::Open()
{
    return InputInit();
}

VideoCardPort& Connection_TRV04_Video::Port(int card) const
{
    VideoCardPort* port = Card(card).VideoPort();
    if (!port)
        throw EException(ERR_DEVICE_NOT_OPEN);
    return *port;
}

void Connection_TRV04_Video::OnCropInvalid()
{
    MutexRequest lock(&formatLock_);
    Values().Set(PROP_CROP_ENABLE, 0);
}

int Connection_TRV04_Video::CompareFrame(int width, int height, const void* frameA, const void* frameB, void* diff)
{
    MutexRequest lock(&compareLock_);
    return CompareFrames(committedCompare_, width, height, frameA, frameB, diff, runningStatistics_);
}

int Connection_TRV04_Video::GroupIo(int group, bool commit)
{
    switch (group) {
        case PROP_GROUP_TIMING:
            return commit ? 0 : UpdateTiming();
        case PROP_GROUP_FORMAT:
            return commit ? CommitFormat() : UpdateFormat();
        case PROP_GROUP_CRC:
            return commit ? CommitCrc() : UpdateCrc();
        case PROP_GROUP_FRAME_CRC:
            return commit ? 0 : UpdateFrameCrc();
        case PROP_GROUP_LINK_STATUS:
            return commit ? 0 : UpdateLinkStatus();
        case PROP_GROUP_COMPARE:
            return commit ? CommitCompare() : UpdateCompare();
        default:
            return Connection_TRV::GroupIo(group, commit);
    }
}

int Connection_TRV04_Video::UpdateTiming()
{
    MutexRequest lock(&timingLock_);
    VideoTiming timing;
    int result = Port(0).GetTiming(timing);
    if (result < 0)
        return result;
    for (const TimingField& field : kTimingFields)
        Values().Set(field.id, timing.*field.field);
    const int cards = CardCount();
    for (int i = 1; i < cards; ++i) {
        VideoTiming scratch;
        result = Port(i).GetTiming(scratch);
        if (result < 0)
            return result;
    }
    for (int id : kScaledTimingIds)
        Values().Set(id, static_cast<int32_t>(static_cast<uint32_t>(Values().Get(id)) * static_cast<uint32_t>(cards)));
    const auto width = static_cast<uint32_t>(Values().Get(PROP_TIMING_HACTIVE));
    const auto lines = static_cast<uint32_t>(Values().Get(PROP_TIMING_VACTIVE));
    if (width < 256 || lines < 128)
        return ERR_RESOLUTION_TOO_SMALL;
    return 0;
}

int Connection_TRV04_Video::CommitFormat()
{
    MutexRequest lock(&formatLock_);
    const CaptureFormat format{
        static_cast<int32_t>(Values().Get(PROP_CROP_ENABLE)), static_cast<int32_t>(Values().Get(PROP_CROP_WIDTH)),
        static_cast<int32_t>(Values().Get(PROP_CROP_HEIGHT)), static_cast<int32_t>(Values().Get(PROP_CROP_LEFT)),
        static_cast<int32_t>(Values().Get(PROP_CROP_TOP)),    static_cast<int32_t>(Values().Get(PROP_PIXEL_FORMAT))};
    const int cards = CardCount();
    for (int i = 0; i < cards; ++i) {
        int result = Port(i).SetPixelFormat(format);
        if (result < 0)
            return result;
        result = Port(i).SetCrop(format, cards);
        if (result < 0)
            return result;
    }
    blockSizeChanged_ = true;
    return 0;
}

int Connection_TRV04_Video::UpdateFormat()
{
    MutexRequest lock(&formatLock_);
    // Under card 0's stream hold, which a capture start and stop take too: a
    // start never sees half of a new geometry, and no update slips in
    // between a start and its running flag.
    std::optional<StreamArbiter::Hold> hold;
    if (Hardware_TRV* master = Port(0).Hardware())
        hold.emplace(master->Streams());
    if (Port(0).VideoActive())
        return ERR_CAPTURE_ALREADY_STARTED;
    FrameGeometry geometry;
    geometry.bytesPerPixel = BytesPerPixel(static_cast<int>(Values().Get(PROP_PIXEL_FORMAT)));
    geometry.trailerBytes = kTrailerBytes;
    const int result = Port(0).GetFrameGeometry(geometry);
    if (result < 0)
        return result;
    geometry_ = geometry;
    const int cards = CardCount();
    Values().Set(PROP_BLOCK_SIZE, static_cast<int64_t>(geometry.frameBytes) * cards);
    Values().Set(PROP_FRAME_WIDTH, static_cast<int64_t>(geometry.frameWidth) * cards);
    Values().Set(PROP_FRAME_HEIGHT, geometry.frameHeight);
    blockSizeChanged_ = false;
    return 0;
}

int Connection_TRV04_Video::CommitCrc()
{
    const auto mask = [this](int id) { return static_cast<uint16_t>(Values().Get(id)); };
    const auto target = [this](int id, int card) { return static_cast<int32_t>(Values().Get(id, card)); };
    const int cards = CardCount();
    for (int i = 0; i < cards; ++i) {
        Port(i).CrcSetMasks(mask(PROP_CRC_MASK_R), mask(PROP_CRC_MASK_G), mask(PROP_CRC_MASK_B));
        Port(i).CrcSetTargets(target(PROP_CRC_TARGET_R, i), target(PROP_CRC_TARGET_G, i), target(PROP_CRC_TARGET_B, i));
    }
    const int result = UpdateCrc();
    if (result < 0)
        return result;
    for (int i = 0; i < cards; ++i)
        Port(i).CrcArm();
    return 0;
}

int Connection_TRV04_Video::UpdateCrc()
{
    Values().ClearGroup(PROP_GROUP_CRC);
    CrcCounters sum{};
    for (int i = 0; i < CardCount(); ++i) {
        if (!Port(i).IsLocked())
            return ERR_NO_SIGNAL;
        CrcCounters counters{};
        const int result = Port(i).CrcReadCounters(counters);
        if (result < 0)
            return result;
        sum.r += counters.r;
        sum.g += counters.g;
        sum.b += counters.b;
        sum.total += counters.total;
        sum.frames += counters.frames;
        Values().Set(PROP_CRC_ERRORS_R, static_cast<int32_t>(sum.r));
        Values().Set(PROP_CRC_ERRORS_G, static_cast<int32_t>(sum.g));
        Values().Set(PROP_CRC_ERRORS_B, static_cast<int32_t>(sum.b));
        Values().Set(PROP_CRC_ERRORS_TOTAL, static_cast<int32_t>(sum.total));
        Values().Set(PROP_CRC_FRAME_COUNT, static_cast<int32_t>(sum.frames));
    }
    return 0;
}

int Connection_TRV04_Video::UpdateFrameCrc()
{
    for (int i = 0; i < CardCount(); ++i) {
        if (!Port(i).IsLocked())
            return ERR_NO_SIGNAL;
        int32_t r = 0, g = 0, b = 0;
        const int result = Port(i).CrcReadFrameCrc(r, g, b);
        if (result < 0)
            return result;
        Values().Set(PROP_FRAME_CRC_R, r, i);
        Values().Set(PROP_FRAME_CRC_G, g, i);
        Values().Set(PROP_FRAME_CRC_B, b, i);
    }
    return 0;
}

bool Connection_TRV04_Video::AllLocked()
{
    bool locked = true;
    for (int i = 0; i < CardCount(); ++i)
        locked = Port(i).IsLocked() && locked;
    return locked;
}

int Connection_TRV04_Video::UpdateLinkStatus()
{
    if (!AllLocked())
        return ERR_NO_SIGNAL;
    LinkStatus status{};
    const int result = Port(0).ReadLinkStatus(status);
    if (result < 0)
        return result;
    const int cards = CardCount();
    Values().Set(PROP_LINK_INTERLACED, status.linkInterlaced);
    Values().Set(PROP_LINK_VIDEO_VALID, status.linkVideoValid);
    Values().Set(PROP_LINK_FRAME_RATE, status.linkFrameRate);
    Values().Set(PROP_LINK_COLOR_FORMAT, status.linkColorFormat);
    Values().Set(PROP_LINK_BITS_PER_COLOR, status.linkBitsPerColor);
    Values().Set(PROP_LINK_STATUS_FLAG6, status.linkFlag6);
    Values().Set(PROP_LINK_AV_MUTE, status.linkAvMute);
    Values().Set(PROP_LINK_PIXEL_CLOCK, static_cast<int64_t>(status.linkPixelClock) * cards);
    Values().Set(PROP_LINK_WIDTH, static_cast<int64_t>(status.linkWidth) * cards);
    Values().Set(PROP_LINK_HEIGHT, status.linkHeight);
    Values().Set(PROP_LINK_3D_FORMAT, status.link3dFormat);
    return 0;
}

int Connection_TRV04_Video::CommitCompare()
{
    MutexRequest lock(&compareLock_);
    committedCompare_ = {static_cast<int32_t>(Values().Get(PROP_COMPARE_CHANNEL_ORDER)),
                         static_cast<int32_t>(Values().Get(PROP_COMPARE_OPERATION)),
                         static_cast<int32_t>(Values().Get(PROP_COMPARE_MASK_R)),
                         static_cast<int32_t>(Values().Get(PROP_COMPARE_MASK_G)),
                         static_cast<int32_t>(Values().Get(PROP_COMPARE_MASK_B))};
    return 0;
}

int Connection_TRV04_Video::UpdateCompare()
{
    MutexRequest lock(&compareLock_);
    const CompareStatistics& s = runningStatistics_;
    Values().Set(PROP_COMPARE_PIXELS_R, static_cast<int64_t>(s.pixelsR));
    Values().Set(PROP_COMPARE_PIXELS_G, static_cast<int64_t>(s.pixelsG));
    Values().Set(PROP_COMPARE_PIXELS_B, static_cast<int64_t>(s.pixelsB));
    Values().Set(PROP_COMPARE_PIXELS_TOTAL, static_cast<int64_t>(s.pixelsTotal));
    Values().Set(PROP_COMPARE_BITS_R, static_cast<int32_t>(s.bitsR));
    Values().Set(PROP_COMPARE_BITS_G, static_cast<int32_t>(s.bitsG));
    Values().Set(PROP_COMPARE_BITS_B, static_cast<int32_t>(s.bitsB));
    Values().Set(PROP_COMPARE_FRAMES_FAILED, static_cast<int32_t>(s.framesFailed));
    Values().Set(PROP_COMPARE_FRAMES_R, static_cast<int32_t>(s.framesR));
    Values().Set(PROP_COMPARE_FRAMES_G, static_cast<int32_t>(s.framesG));
    Values().Set(PROP_COMPARE_FRAMES_B, static_cast<int32_t>(s.framesB));
    return 0;
}

int Connection_TRV04_Video::EdidBlockIo(int block, uint8_t* data, int mode)
{
    EdidEepromPort* eeprom = Port(0).EdidEeprom(inputType_);
    if (!eeprom)
        return ERR_ACCESS_VIOLATION;
    EdidPathHold hold(*eeprom);
    return mode == PROP_MODE_GET ? eeprom->ReadBlock(block, data) : eeprom->WriteBlock(block, data);
}

int Connection_TRV04_Video::EdidBlockCount(int* count)
{
    EdidEepromPort* eeprom = Port(0).EdidEeprom(inputType_);
    if (!eeprom)
        return ERR_ACCESS_VIOLATION;
    *count = eeprom->BlockCount();
    return 0;
}

// The integer properties read from the cards during the get; 0 or a code.
int Connection_TRV04_Video::ReadAtOnce(int id, int32_t* value)
{
    const int cards = CardCount();
    switch (id) {
        case PROP_FRAME_MEMORY:
            *value = Port(0).GetMemorySize();
            return 0;
        case PROP_BUFFER_CAPACITY:
        case PROP_BUFFER_FILL:
            if (!Port(0).VideoActive())
                return ERR_CAPTURE_NOT_STARTED;
            *value = id == PROP_BUFFER_CAPACITY ? Port(0).GetLastSlot() : Port(0).GetFillLevel();
            return 0;
        case PROP_SIGNAL_PRESENT:
            *value = AllLocked() ? 1 : 0;
            return 0;
        case PROP_SYNC_VALID:
        case PROP_SYNC_STATUS_BIT1_CLEAR: {
            const int bit = id == PROP_SYNC_VALID ? 0 : 1;
            int32_t all = 1;
            for (int i = 0; i < cards; ++i)
                all &= Port(i).SyncStatusBitClear(bit) ? 1 : 0;
            *value = all;
            return 0;
        }
        case PROP_SYNC_STATUS_BIT3_CLEAR:
        case PROP_SYNC_STATUS_BIT4_CLEAR: {
            const int bit = id == PROP_SYNC_STATUS_BIT3_CLEAR ? 3 : 4;
            int32_t any = 0;
            for (int i = 0; i < cards; ++i)
                any |= Port(i).SyncStatusBitClear(bit) ? 1 : 0;
            *value = any;
            return 0;
        }
        case PROP_BYTES_PER_PIXEL:
            *value = BytesPerPixel(static_cast<int>(Values().Get(PROP_PIXEL_FORMAT)));
            return 0;
        case PROP_EDID_BLOCK_COUNT:
            return EdidBlockCount(value);
        case PROP_LINK_BITS_PER_COLOR:
            // LVDS: the colour depth of the bit map in use.
            switch (Values().Get(PROP_LVDS_MAP_MODE)) {
                case LVDS_MAP_6BIT:
                    *value = 6;
                    break;
                case LVDS_MAP_JEITA_8:
                case LVDS_MAP_VESA_8:
                    *value = 8;
                    break;
                case LVDS_MAP_CUSTOM:
                    *value = static_cast<int32_t>(Values().Get(PROP_LVDS_COLOR_DEPTH));
                    break;
                default:
                    *value = 10;
                    break;
            }
            return 0;
        default:
            return ERR_INVALID_PROPERTY;
    }
}

int Connection_TRV04_Video::TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode)
{
    const int id = property.id;
    if (id == PROP_CROP_ENABLE) {
        MutexRequest lock(&formatLock_);
        return Connection_TRV::TransferProperty(property, size, buffer, mode);
    }
    if (property.Stored() || id == PROP_TIMER)
        return Connection_TRV::TransferProperty(property, size, buffer, mode);
    if (id >= PROP_EDID_BLOCK_0 && id <= PROP_EDID_BLOCK_3)
        return EdidBlockIo(id - PROP_EDID_BLOCK_0, static_cast<uint8_t*>(buffer), mode);
    for (const InfoFrameBlock& frame : kInfoFrameBlocks)
        if (frame.id == id)
            return Port(0).ReadProcessorBlock(frame.selector, property.size, static_cast<uint8_t*>(buffer));
    const int cards = CardCount();
    switch (id) {
        case PROP_CRC_ARM:
            for (int i = 0; i < cards; ++i)
                Port(i).CrcArm();
            return 0;
        case PROP_CRC_ENABLE: {
            const bool enable = ReadPropertyValue(property, buffer, 0) != 0;
            for (int i = 0; i < cards; ++i)
                Port(i).CrcSetEnable(enable);
            return 0;
        }
        case PROP_COMPARE_RESET: {
            MutexRequest lock(&compareLock_);
            runningStatistics_ = {};
            Values().ClearGroup(PROP_GROUP_COMPARE);
            return 0;
        }
        default:
            break;
    }
    // The LVDS input controls act through the LVDS connections.
    if (mode != PROP_MODE_GET)
        return ERR_NOT_SUPPORTED;
    int32_t value = 0;
    const int result = ReadAtOnce(id, &value);
    if (result < 0)
        return result;
    WritePropertyValue(property, buffer, 0, value);
    return 0;
}

}  // namespace trv::dev
