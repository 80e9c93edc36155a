#include "device/connection/PropertyTable.h"

namespace trv::dev {

namespace {

struct PixelFormatSize {
    int format;
    int bytes;
};

constexpr PixelFormatSize kPixelFormatSizes[] = {
    {PIXEL_FORMAT_RGB24, 3},      {PIXEL_FORMAT_RGB24_SWAP, 3}, {PIXEL_FORMAT_RGB32, 4},
    {PIXEL_FORMAT_RGB32_SWAP, 4}, {PIXEL_FORMAT_RGB48, 6},      {PIXEL_FORMAT_RGB48_SWAP, 6},
    {PIXEL_FORMAT_RGB64, 8},      {PIXEL_FORMAT_RGB64_SWAP, 8}, {PIXEL_FORMAT_PACKED30_SWAP, 4},
    {PIXEL_FORMAT_PACKED30, 4},   {PIXEL_FORMAT_MONO8, 1},      {PIXEL_FORMAT_MONO16, 2},
    {PIXEL_FORMAT_PAIR8_A, 2},    {PIXEL_FORMAT_PAIR8_B, 2},    {PIXEL_FORMAT_PAIR16_A, 4},
    {PIXEL_FORMAT_PAIR16_B, 4},
};

constexpr bool UniqueIds(PropertyTable table)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            if (table[i].id == table[j].id)
                return false;
    return true;
}

static_assert(UniqueIds(kVideoProperties));
static_assert(UniqueIds(kDigitalVideoProperties));
static_assert(UniqueIds(kLvdsVideoProperties));
static_assert(UniqueIds(kAudioProperties));
static_assert(UniqueIds(kEventLogProperties));

// Every property id of the public header is served by some table; the rows
// name their ids through the same header, so the two cannot drift apart.
constexpr PropertyTable kAllTables[] = {kBaseProperties,      kVideoProperties,     kDigitalVideoProperties,
                                        kTmdsVideoProperties, kLvdsVideoProperties, kLvdsArrayVideoProperties,
                                        kAudioProperties,     kEventLogProperties};
constexpr int kPublicPropertyIds[] = {
    PROP_FRAME_MEMORY,
    PROP_BUFFER_CAPACITY,
    PROP_BUFFER_FILL,
    PROP_SIGNAL_PRESENT,
    PROP_TIMER,
    PROP_TIMING_PIXEL_CLOCK,
    PROP_TIMING_HSYNC_WIDTH,
    PROP_TIMING_HFRONT_PORCH,
    PROP_TIMING_HBACK_PORCH,
    PROP_TIMING_HACTIVE,
    PROP_TIMING_HTOTAL,
    PROP_TIMING_VSYNC_WIDTH,
    PROP_TIMING_VFRONT_PORCH,
    PROP_TIMING_VBACK_PORCH,
    PROP_TIMING_VACTIVE,
    PROP_TIMING_VTOTAL,
    PROP_TIMING_INTERLACED,
    PROP_TIMING_FRAME_RATE,
    PROP_SYNC_VALID,
    PROP_SYNC_STATUS_BIT1_CLEAR,
    PROP_SYNC_STATUS_BIT3_CLEAR,
    PROP_SYNC_STATUS_BIT4_CLEAR,
    PROP_TIMING_HSYNC_POSITIVE,
    PROP_TIMING_VSYNC_POSITIVE,
    PROP_SYNC_STATUS_BIT7,
    PROP_BLOCK_SIZE,
    PROP_FRAME_WIDTH,
    PROP_FRAME_HEIGHT,
    PROP_BYTES_PER_PIXEL,
    PROP_AUDIO_BLOCK_UNITS,
    PROP_PIXEL_FORMAT,
    PROP_CROP_ENABLE,
    PROP_CROP_WIDTH,
    PROP_CROP_HEIGHT,
    PROP_CROP_LEFT,
    PROP_CROP_TOP,
    PROP_AUDIO_CHANNEL_ENABLE,
    PROP_CAPTURE_MODE,
    PROP_CAPTURE_SEQUENCE,
    PROP_CAPTURE_SKIP,
    PROP_FIELD_MERGE,
    PROP_CRC_ERRORS_R,
    PROP_CRC_ERRORS_G,
    PROP_CRC_ERRORS_B,
    PROP_CRC_ERRORS_TOTAL,
    PROP_CRC_FRAME_COUNT,
    PROP_CRC_ARM,
    PROP_CRC_ENABLE,
    PROP_CRC_MASK_R,
    PROP_CRC_MASK_G,
    PROP_CRC_MASK_B,
    PROP_CRC_TARGET_R,
    PROP_CRC_TARGET_G,
    PROP_CRC_TARGET_B,
    PROP_EDID_BLOCK_COUNT,
    PROP_EDID_BLOCK_0,
    PROP_EDID_BLOCK_1,
    PROP_EDID_BLOCK_2,
    PROP_EDID_BLOCK_3,
    PROP_LVDS_SYNC_SOURCE,
    PROP_LVDS_MAP_MODE,
    PROP_LVDS_COLOR_DEPTH,
    PROP_LVDS_PIXEL_MERGE,
    PROP_LVDS_CONTROL_BIT5,
    PROP_LVDS_CONTROL_BIT6,
    PROP_LVDS_PIN_MAP,
    PROP_INFOFRAME_AVI,
    PROP_INFOFRAME_SPD,
    PROP_INFOFRAME_AUDIO,
    PROP_INFOFRAME_MPEG,
    PROP_INFOFRAME_VENDOR,
    PROP_AUDIO_CHANNEL_STATUS,
    PROP_FRAME_CRC_R,
    PROP_FRAME_CRC_G,
    PROP_FRAME_CRC_B,
    PROP_AUDIO_STATUS_FLAG,
    PROP_AUDIO_CHANNELS,
    PROP_AUDIO_BITS,
    PROP_AUDIO_SAMPLE_RATE,
    PROP_LINK_INTERLACED,
    PROP_LINK_FRAME_RATE,
    PROP_LINK_COLOR_FORMAT,
    PROP_LINK_BITS_PER_COLOR,
    PROP_LINK_AV_MUTE,
    PROP_LINK_PIXEL_CLOCK,
    PROP_LINK_WIDTH,
    PROP_LINK_HEIGHT,
    PROP_LINK_VIDEO_VALID,
    PROP_LINK_STATUS_FLAG6,
    PROP_LINK_3D_FORMAT,
    PROP_COMPARE_BITS_R,
    PROP_COMPARE_BITS_G,
    PROP_COMPARE_BITS_B,
    PROP_COMPARE_PIXELS_R,
    PROP_COMPARE_PIXELS_G,
    PROP_COMPARE_PIXELS_B,
    PROP_COMPARE_PIXELS_TOTAL,
    PROP_COMPARE_FRAMES_FAILED,
    PROP_COMPARE_FRAMES_R,
    PROP_COMPARE_FRAMES_G,
    PROP_COMPARE_FRAMES_B,
    PROP_COMPARE_CHANNEL_ORDER,
    PROP_COMPARE_OPERATION,
    PROP_COMPARE_MASK_R,
    PROP_COMPARE_MASK_G,
    PROP_COMPARE_MASK_B,
    PROP_COMPARE_RESET,
};

constexpr bool EveryPublicIdServed()
{
    for (int id : kPublicPropertyIds) {
        bool found = false;
        for (PropertyTable table : kAllTables)
            for (const PropertyDescriptor& row : table)
                found = found || row.id == id;
        if (!found)
            return false;
    }
    return true;
}
static_assert(EveryPublicIdServed(), "a public property id has no row");

}  // namespace

const PropertyDescriptor* FindProperty(std::span<const PropertyTable> tables, int id) noexcept
{
    for (PropertyTable table : tables)
        for (const PropertyDescriptor& row : table)
            if (row.id == id)
                return &row;
    return nullptr;
}

int BytesPerPixel(int pixelFormat) noexcept
{
    for (const PixelFormatSize& row : kPixelFormatSizes)
        if (row.format == pixelFormat)
            return row.bytes;
    return 0;
}

}  // namespace trv::dev
