#include "console/linkstatus/LinkStatusReadout.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/linkstatus/LinkStatusText.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

enum class On { Video, Audio };

struct InfoFrameRow {
    const char* caption;
    int id;
    On source;
    int offset;  // in the InfoFrame buffer
    int bytes;
};

constexpr InfoFrameRow kInfoFrameRows[] = {
    {"AVI IF", PROP_INFOFRAME_AVI, On::Video, 0, 17},      {"SPD IF", PROP_INFOFRAME_SPD, On::Video, 17, 29},
    {"Audio IF", PROP_INFOFRAME_AUDIO, On::Audio, 46, 14}, {"MPEG IF", PROP_INFOFRAME_MPEG, On::Video, 60, 14},
    {"ACS", PROP_AUDIO_CHANNEL_STATUS, On::Audio, 80, 5},
};
constexpr size_t kInfoFrameBufferBytes = 85;

}  // namespace

PropertyCalls DeviceApiCalls()
{
    return {TRVAPI_Property_Update, TRVAPI_Property_Get};
}

std::vector<StatusRow> ReadLinkStatus(void* video, void* audio, const PropertyCalls& calls)
{
    const auto ReadInt = [&calls](void* handle, int id) {
        int value = 0;
        calls.get(handle, id, sizeof value, &value);
        return value;
    };
    std::vector<StatusRow> rows;
    std::array<uint8_t, kInfoFrameBufferBytes> frames{};
    for (const InfoFrameRow& row : kInfoFrameRows) {
        uint8_t* place = frames.data() + row.offset;
        if (row.id == PROP_INFOFRAME_AVI)
            std::memset(place, 0xFF, static_cast<size_t>(row.bytes));
        const int result = calls.get(row.source == On::Video ? video : audio, row.id, row.bytes, place);
        rows.push_back({row.caption, result < 0 ? "N/A" : FormatHex(place, row.bytes)});
    }

    // AV mute belongs to the video link; the audio row shows it too.
    bool avMute = false;
    if (calls.update(video, PROP_GROUP_LINK_STATUS) == 0) {
        LinkVideoStatus s;
        s.frameRate = ReadInt(video, PROP_LINK_FRAME_RATE);
        s.colorFormat = ReadInt(video, PROP_LINK_COLOR_FORMAT);
        s.bitsPerColor = ReadInt(video, PROP_LINK_BITS_PER_COLOR);
        s.pixelClock = ReadInt(video, PROP_LINK_PIXEL_CLOCK);
        s.width = ReadInt(video, PROP_LINK_WIDTH);
        s.height = ReadInt(video, PROP_LINK_HEIGHT);
        s.format3d = ReadInt(video, PROP_LINK_3D_FORMAT);
        s.videoValid = ReadInt(video, PROP_LINK_VIDEO_VALID);
        s.interlaced = ReadInt(video, PROP_LINK_INTERLACED);
        s.avMute = ReadInt(video, PROP_LINK_AV_MUTE);
        avMute = s.avMute == 1;
        rows.push_back({"Video status", VideoStatusText(s)});
    }

    if (calls.update(video, PROP_GROUP_TIMING) == 0) {
        SyncTiming s;
        s.interlaced = ReadInt(video, PROP_TIMING_INTERLACED);
        s.hSyncPositive = ReadInt(video, PROP_TIMING_HSYNC_POSITIVE);
        s.vSyncPositive = ReadInt(video, PROP_TIMING_VSYNC_POSITIVE);
        s.pixelClock = ReadInt(video, PROP_TIMING_PIXEL_CLOCK);
        s.hSyncWidth = ReadInt(video, PROP_TIMING_HSYNC_WIDTH);
        s.hFrontPorch = ReadInt(video, PROP_TIMING_HFRONT_PORCH);
        s.hBackPorch = ReadInt(video, PROP_TIMING_HBACK_PORCH);
        s.hActive = ReadInt(video, PROP_TIMING_HACTIVE);
        s.hTotal = ReadInt(video, PROP_TIMING_HTOTAL);
        s.vSyncWidth = ReadInt(video, PROP_TIMING_VSYNC_WIDTH);
        s.vFrontPorch = ReadInt(video, PROP_TIMING_VFRONT_PORCH);
        s.vBackPorch = ReadInt(video, PROP_TIMING_VBACK_PORCH);
        s.vActive = ReadInt(video, PROP_TIMING_VACTIVE);
        s.vTotal = ReadInt(video, PROP_TIMING_VTOTAL);
        s.frameRate = ReadInt(video, PROP_TIMING_FRAME_RATE);
        rows.push_back({"Sync details", SyncDetailsText(s)});
    }

    if (calls.update(audio, PROP_GROUP_AUDIO_STATUS) == 0) {
        const int channels = ReadInt(audio, PROP_AUDIO_CHANNELS);
        const int bits = ReadInt(audio, PROP_AUDIO_BITS);
        const int rate = ReadInt(audio, PROP_AUDIO_SAMPLE_RATE);
        rows.push_back({"Audio status", AudioStatusText(avMute, rate, channels, bits)});
    }
    return rows;
}

}  // namespace trv::console
