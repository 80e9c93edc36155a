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

// Where each property of a status group goes, in the order they are read.
template <typename Values>
struct Field {
    int id;
    int Values::*value;
};

constexpr Field<LinkVideoStatus> kLinkFields[] = {
    {PROP_LINK_FRAME_RATE, &LinkVideoStatus::frameRate},
    {PROP_LINK_COLOR_FORMAT, &LinkVideoStatus::colorFormat},
    {PROP_LINK_BITS_PER_COLOR, &LinkVideoStatus::bitsPerColor},
    {PROP_LINK_PIXEL_CLOCK, &LinkVideoStatus::pixelClock},
    {PROP_LINK_WIDTH, &LinkVideoStatus::width},
    {PROP_LINK_HEIGHT, &LinkVideoStatus::height},
    {PROP_LINK_3D_FORMAT, &LinkVideoStatus::format3d},
    {PROP_LINK_VIDEO_VALID, &LinkVideoStatus::videoValid},
    {PROP_LINK_INTERLACED, &LinkVideoStatus::interlaced},
    {PROP_LINK_AV_MUTE, &LinkVideoStatus::avMute},
};

constexpr Field<SyncTiming> kSyncFields[] = {
    {PROP_TIMING_INTERLACED, &SyncTiming::interlaced},
    {PROP_TIMING_HSYNC_POSITIVE, &SyncTiming::hSyncPositive},
    {PROP_TIMING_VSYNC_POSITIVE, &SyncTiming::vSyncPositive},
    {PROP_TIMING_PIXEL_CLOCK, &SyncTiming::pixelClock},
    {PROP_TIMING_HSYNC_WIDTH, &SyncTiming::hSyncWidth},
    {PROP_TIMING_HFRONT_PORCH, &SyncTiming::hFrontPorch},
    {PROP_TIMING_HBACK_PORCH, &SyncTiming::hBackPorch},
    {PROP_TIMING_HACTIVE, &SyncTiming::hActive},
    {PROP_TIMING_HTOTAL, &SyncTiming::hTotal},
    {PROP_TIMING_VSYNC_WIDTH, &SyncTiming::vSyncWidth},
    {PROP_TIMING_VFRONT_PORCH, &SyncTiming::vFrontPorch},
    {PROP_TIMING_VBACK_PORCH, &SyncTiming::vBackPorch},
    {PROP_TIMING_VACTIVE, &SyncTiming::vActive},
    {PROP_TIMING_VTOTAL, &SyncTiming::vTotal},
    {PROP_TIMING_FRAME_RATE, &SyncTiming::frameRate},
};

struct AudioValues {
    int channels = 0;
    int bits = 0;
    int sampleRate = 0;
};

constexpr Field<AudioValues> kAudioFields[] = {
    {PROP_AUDIO_CHANNELS, &AudioValues::channels},
    {PROP_AUDIO_BITS, &AudioValues::bits},
    {PROP_AUDIO_SAMPLE_RATE, &AudioValues::sampleRate},
};

// The group's values; each starts at 0, which a failed read leaves.
template <typename Values, size_t N>
Values ReadGroup(const PropertyCalls& calls, void* handle, const Field<Values> (&fields)[N])
{
    Values values;
    for (const Field<Values>& field : fields) {
        int value = 0;
        calls.get(handle, field.id, sizeof value, &value);
        values.*field.value = value;
    }
    return values;
}

}  // namespace

PropertyCalls DeviceApiCalls()
{
    return {TRVAPI_Property_Update, TRVAPI_Property_Get};
}

std::vector<StatusRow> ReadLinkStatus(void* video, void* audio, const PropertyCalls& calls)
{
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
        const LinkVideoStatus link = ReadGroup(calls, video, kLinkFields);
        avMute = link.avMute == 1;
        rows.push_back({"Video status", VideoStatusText(link)});
    }
    if (calls.update(video, PROP_GROUP_TIMING) == 0)
        rows.push_back({"Sync details", SyncDetailsText(ReadGroup(calls, video, kSyncFields))});
    if (calls.update(audio, PROP_GROUP_AUDIO_STATUS) == 0) {
        const AudioValues a = ReadGroup(calls, audio, kAudioFields);
        rows.push_back({"Audio status", AudioStatusText(avMute, a.sampleRate, a.channels, a.bits)});
    }
    return rows;
}

}  // namespace trv::console
