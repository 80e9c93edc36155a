#pragma once
// The property descriptors of every connection kind, as data. A connection
// class names the tables it serves, most derived first; an id found in none
// of them is unknown to the class.
#include "device/connection/PropertyIds.h"

#include <array>
#include <cstdint>
#include <span>

namespace trv::dev {

enum class PropertyAccess : uint8_t { ReadOnly, WriteOnly, ReadWrite };

// When a value moves between the connection and the card: with its group's
// update or commit, during the get or set itself, or with the next capture
// start or block read (the last three keep the value in the connection).
enum class PropertyTiming : uint8_t { Group, AtOnce, AtStart, AtRead };

enum class ValueRule : uint8_t {
    Any,
    Boolean,  // exactly 0 or 1
    NonZero,
    OneOf,   // one of `allowed`
    Low16,   // any value; only the low 16 bits are kept
    Action,  // write-only trigger: size and buffer are not looked at
};

struct PropertyDescriptor {
    int id = 0;
    PropertyAccess access = PropertyAccess::ReadOnly;
    int size = 4;  // bytes a get or set moves; 4 per card for per-card arrays
    PropertyTiming timing = PropertyTiming::AtOnce;
    int group = 0;
    int64_t defaultValue = 0;
    ValueRule rule = ValueRule::Any;
    std::span<const int> allowed = {};
    bool perCard = false;

    // Kept in the connection (set records it, get answers it).
    constexpr bool Stored() const { return timing != PropertyTiming::AtOnce; }
};

using PropertyTable = std::span<const PropertyDescriptor>;

namespace property_rows {

constexpr PropertyDescriptor Measured(int id, int group, int size = 4)
{
    return {.id = id, .size = size, .timing = PropertyTiming::Group, .group = group};
}
constexpr PropertyDescriptor MeasuredPerCard(int id, int group)
{
    return {.id = id, .timing = PropertyTiming::Group, .group = group, .perCard = true};
}
constexpr PropertyDescriptor ReadNow(int id, int size = 4)
{
    return {.id = id, .size = size};
}
constexpr PropertyDescriptor ReadWriteNow(int id, int size)
{
    return {.id = id, .access = PropertyAccess::ReadWrite, .size = size};
}
constexpr PropertyDescriptor WriteNow(int id, ValueRule rule)
{
    return {.id = id, .access = PropertyAccess::WriteOnly, .size = rule == ValueRule::Action ? 0 : 4, .rule = rule};
}
constexpr PropertyDescriptor Setting(int id, PropertyTiming timing, int group, int64_t def,
                                     ValueRule rule = ValueRule::Any, std::span<const int> allowed = {},
                                     bool perCard = false)
{
    return {.id = id,
            .access = PropertyAccess::WriteOnly,
            .timing = timing,
            .group = group,
            .defaultValue = def,
            .rule = rule,
            .allowed = allowed,
            .perCard = perCard};
}
constexpr PropertyDescriptor GroupSetting(int id, int group, int64_t def, ValueRule rule = ValueRule::Any,
                                          std::span<const int> allowed = {})
{
    return Setting(id, PropertyTiming::Group, group, def, rule, allowed);
}

inline constexpr std::array<int, 16> kPixelFormats = {
    PIXEL_FORMAT_RGB24,         PIXEL_FORMAT_RGB24_SWAP, PIXEL_FORMAT_RGB32,    PIXEL_FORMAT_RGB32_SWAP,
    PIXEL_FORMAT_RGB48,         PIXEL_FORMAT_RGB48_SWAP, PIXEL_FORMAT_RGB64,    PIXEL_FORMAT_RGB64_SWAP,
    PIXEL_FORMAT_PACKED30_SWAP, PIXEL_FORMAT_PACKED30,   PIXEL_FORMAT_MONO8,    PIXEL_FORMAT_MONO16,
    PIXEL_FORMAT_PAIR8_A,       PIXEL_FORMAT_PAIR8_B,    PIXEL_FORMAT_PAIR16_A, PIXEL_FORMAT_PAIR16_B};
inline constexpr std::array<int, 4> kCaptureModes = {CAPTURE_MODE_CONTINUOUS, CAPTURE_MODE_SINGLE_A,
                                                     CAPTURE_MODE_SINGLE_B, CAPTURE_MODE_SINGLE_C};
inline constexpr std::array<int, 2> kOneOrTwo = {1, 2};
inline constexpr std::array<int, 6> kLvdsMapModes = {LVDS_MAP_CUSTOM,   LVDS_MAP_6BIT,   LVDS_MAP_JEITA_8,
                                                     LVDS_MAP_JEITA_10, LVDS_MAP_VESA_8, LVDS_MAP_VESA_10};
inline constexpr std::array<int, 4> kColorDepths = {6, 8, 10, 12};

}  // namespace property_rows

// Every connection kind.
inline constexpr std::array kBaseProperties = {property_rows::ReadNow(PROP_TIMER)};

// Every video connection.
inline constexpr std::array kVideoProperties = [] {
    using namespace property_rows;
    constexpr int G2 = PROP_GROUP_TIMING, G3 = PROP_GROUP_FORMAT, G5 = PROP_GROUP_CRC;
    constexpr int G10 = PROP_GROUP_FRAME_CRC, G12 = PROP_GROUP_LINK_STATUS, G13 = PROP_GROUP_COMPARE;
    constexpr PropertyTiming kStart = PropertyTiming::AtStart, kRead = PropertyTiming::AtRead;
    return std::array{
        ReadNow(PROP_FRAME_MEMORY),
        ReadNow(PROP_BUFFER_CAPACITY),
        ReadNow(PROP_BUFFER_FILL),
        ReadNow(PROP_SIGNAL_PRESENT),
        Measured(PROP_TIMING_PIXEL_CLOCK, G2),
        Measured(PROP_TIMING_HSYNC_WIDTH, G2),
        Measured(PROP_TIMING_HFRONT_PORCH, G2),
        Measured(PROP_TIMING_HBACK_PORCH, G2),
        Measured(PROP_TIMING_HACTIVE, G2),
        Measured(PROP_TIMING_HTOTAL, G2),
        Measured(PROP_TIMING_VSYNC_WIDTH, G2),
        Measured(PROP_TIMING_VFRONT_PORCH, G2),
        Measured(PROP_TIMING_VBACK_PORCH, G2),
        Measured(PROP_TIMING_VACTIVE, G2),
        Measured(PROP_TIMING_VTOTAL, G2),
        Measured(PROP_TIMING_INTERLACED, G2),
        Measured(PROP_TIMING_FRAME_RATE, G2),
        ReadNow(PROP_SYNC_VALID),
        ReadNow(PROP_SYNC_STATUS_BIT1_CLEAR),
        ReadNow(PROP_SYNC_STATUS_BIT3_CLEAR),
        ReadNow(PROP_SYNC_STATUS_BIT4_CLEAR),
        Measured(PROP_TIMING_HSYNC_POSITIVE, G2),
        Measured(PROP_TIMING_VSYNC_POSITIVE, G2),
        Measured(PROP_SYNC_STATUS_BIT7, G2),
        Measured(PROP_BLOCK_SIZE, G3),
        Measured(PROP_FRAME_WIDTH, G3),
        Measured(PROP_FRAME_HEIGHT, G3),
        ReadNow(PROP_BYTES_PER_PIXEL),
        GroupSetting(PROP_PIXEL_FORMAT, G3, PIXEL_FORMAT_RGB24, ValueRule::OneOf, kPixelFormats),
        PropertyDescriptor{.id = PROP_CROP_ENABLE,
                           .access = PropertyAccess::ReadWrite,
                           .timing = PropertyTiming::Group,
                           .group = G3,
                           .rule = ValueRule::Boolean},
        GroupSetting(PROP_CROP_WIDTH, G3, 0, ValueRule::NonZero),
        GroupSetting(PROP_CROP_HEIGHT, G3, 0, ValueRule::NonZero),
        GroupSetting(PROP_CROP_LEFT, G3, 0),
        GroupSetting(PROP_CROP_TOP, G3, 0),
        Setting(PROP_CAPTURE_MODE, kStart, 0, CAPTURE_MODE_CONTINUOUS, ValueRule::OneOf, kCaptureModes),
        Setting(PROP_CAPTURE_SEQUENCE, kStart, 0, 1, ValueRule::NonZero),
        Setting(PROP_CAPTURE_SKIP, kStart, 0, 0, ValueRule::Low16),
        Setting(PROP_FIELD_MERGE, kRead, 0, 1, ValueRule::Boolean),
        Measured(PROP_CRC_ERRORS_R, G5),
        Measured(PROP_CRC_ERRORS_G, G5),
        Measured(PROP_CRC_ERRORS_B, G5),
        Measured(PROP_CRC_ERRORS_TOTAL, G5),
        Measured(PROP_CRC_FRAME_COUNT, G5),
        WriteNow(PROP_CRC_ARM, ValueRule::Action),
        WriteNow(PROP_CRC_ENABLE, ValueRule::Boolean),
        GroupSetting(PROP_CRC_MASK_R, G5, 0xFFF0, ValueRule::Low16),
        GroupSetting(PROP_CRC_MASK_G, G5, 0xFFF0, ValueRule::Low16),
        GroupSetting(PROP_CRC_MASK_B, G5, 0xFFF0, ValueRule::Low16),
        Setting(PROP_CRC_TARGET_R, PropertyTiming::Group, G5, 0, ValueRule::Any, {}, true),
        Setting(PROP_CRC_TARGET_G, PropertyTiming::Group, G5, 0, ValueRule::Any, {}, true),
        Setting(PROP_CRC_TARGET_B, PropertyTiming::Group, G5, 0, ValueRule::Any, {}, true),
        MeasuredPerCard(PROP_FRAME_CRC_R, G10),
        MeasuredPerCard(PROP_FRAME_CRC_G, G10),
        MeasuredPerCard(PROP_FRAME_CRC_B, G10),
        Measured(PROP_LINK_INTERLACED, G12),
        Measured(PROP_LINK_FRAME_RATE, G12),
        Measured(PROP_LINK_COLOR_FORMAT, G12),
        Measured(PROP_LINK_BITS_PER_COLOR, G12),
        Measured(PROP_LINK_AV_MUTE, G12),
        Measured(PROP_LINK_PIXEL_CLOCK, G12),
        Measured(PROP_LINK_WIDTH, G12),
        Measured(PROP_LINK_HEIGHT, G12),
        Measured(PROP_LINK_VIDEO_VALID, G12),
        Measured(PROP_LINK_3D_FORMAT, G12),
        Measured(PROP_COMPARE_BITS_R, G13),
        Measured(PROP_COMPARE_BITS_G, G13),
        Measured(PROP_COMPARE_BITS_B, G13),
        Measured(PROP_COMPARE_PIXELS_R, G13, 8),
        Measured(PROP_COMPARE_PIXELS_G, G13, 8),
        Measured(PROP_COMPARE_PIXELS_B, G13, 8),
        Measured(PROP_COMPARE_PIXELS_TOTAL, G13, 8),
        Measured(PROP_COMPARE_FRAMES_FAILED, G13),
        Measured(PROP_COMPARE_FRAMES_R, G13),
        Measured(PROP_COMPARE_FRAMES_G, G13),
        Measured(PROP_COMPARE_FRAMES_B, G13),
        GroupSetting(PROP_COMPARE_CHANNEL_ORDER, G13, 1, ValueRule::OneOf, kOneOrTwo),
        GroupSetting(PROP_COMPARE_OPERATION, G13, 1, ValueRule::OneOf, kOneOrTwo),
        GroupSetting(PROP_COMPARE_MASK_R, G13, 0xFFF0),
        GroupSetting(PROP_COMPARE_MASK_G, G13, 0xFFF0),
        GroupSetting(PROP_COMPARE_MASK_B, G13, 0xFFF0),
        WriteNow(PROP_COMPARE_RESET, ValueRule::Action),
    };
}();

// DisplayPort, DVI and HDMI video.
inline constexpr std::array kDigitalVideoProperties = {
    property_rows::ReadNow(PROP_EDID_BLOCK_COUNT),       property_rows::ReadWriteNow(PROP_EDID_BLOCK_0, 128),
    property_rows::ReadWriteNow(PROP_EDID_BLOCK_1, 128), property_rows::ReadWriteNow(PROP_EDID_BLOCK_2, 128),
    property_rows::ReadWriteNow(PROP_EDID_BLOCK_3, 128), property_rows::ReadNow(PROP_INFOFRAME_AVI, 17),
    property_rows::ReadNow(PROP_INFOFRAME_SPD, 29),      property_rows::ReadNow(PROP_INFOFRAME_MPEG, 14),
    property_rows::ReadNow(PROP_INFOFRAME_VENDOR, 32),
};

// DVI and HDMI video only.
inline constexpr std::array kTmdsVideoProperties = {
    property_rows::Measured(PROP_LINK_STATUS_FLAG6, PROP_GROUP_LINK_STATUS),
};

// Every LVDS video input. The custom map cells default to unused until the
// map group fills them from the mode in use.
inline constexpr auto kLvdsVideoProperties = [] {
    using namespace property_rows;
    constexpr int G7 = PROP_GROUP_LVDS_MAP;
    std::array<PropertyDescriptor, 5 + 35 + 1> rows{};
    std::size_t n = 0;
    rows[n++] = WriteNow(PROP_LVDS_SYNC_SOURCE, ValueRule::Boolean);
    rows[n++] = GroupSetting(PROP_LVDS_MAP_MODE, G7, LVDS_MAP_VESA_10, ValueRule::OneOf, kLvdsMapModes);
    rows[n++] = GroupSetting(PROP_LVDS_COLOR_DEPTH, G7, 10, ValueRule::OneOf, kColorDepths);
    rows[n++] = WriteNow(PROP_LVDS_CONTROL_BIT5, ValueRule::Boolean);
    rows[n++] = WriteNow(PROP_LVDS_CONTROL_BIT6, ValueRule::Boolean);
    for (int lane = 0; lane < 5; ++lane)
        for (int bit = 0; bit < 7; ++bit)
            rows[n++] = GroupSetting(PROP_LVDS_PIN_MAP + 10 * lane + bit, G7, LVDS_CELL_UNUSED);
    // The colour depth of the bit map in use replaces the link's value.
    rows[n++] = PropertyDescriptor{.id = PROP_LINK_BITS_PER_COLOR, .defaultValue = 10};
    return rows;
}();

// LVDS inputs spread over two or four cards.
inline constexpr std::array kLvdsArrayVideoProperties = {
    property_rows::Setting(PROP_LVDS_PIXEL_MERGE, PropertyTiming::AtRead, 0, 1, ValueRule::Boolean),
};

inline constexpr auto kAudioProperties = [] {
    using namespace property_rows;
    constexpr int G3 = PROP_GROUP_FORMAT, G11 = PROP_GROUP_AUDIO_STATUS;
    std::array<PropertyDescriptor, 3 + 8 + 2 + 4> rows{};
    std::size_t n = 0;
    rows[n++] = ReadNow(PROP_SIGNAL_PRESENT);
    rows[n++] = Measured(PROP_BLOCK_SIZE, G3);
    rows[n++] = Measured(PROP_AUDIO_BLOCK_UNITS, G3);
    for (int channel = 0; channel < 8; ++channel)
        rows[n++] = GroupSetting(PROP_AUDIO_CHANNEL_ENABLE + channel, G3, 1, ValueRule::Boolean);
    rows[n++] = ReadNow(PROP_INFOFRAME_AUDIO, 14);
    rows[n++] = ReadNow(PROP_AUDIO_CHANNEL_STATUS, 5);
    rows[n++] = Measured(PROP_AUDIO_STATUS_FLAG, G11);
    rows[n++] = Measured(PROP_AUDIO_CHANNELS, G11);
    rows[n++] = Measured(PROP_AUDIO_BITS, G11);
    rows[n++] = Measured(PROP_AUDIO_SAMPLE_RATE, G11);
    return rows;
}();

inline constexpr std::array kEventLogProperties = {
    property_rows::ReadNow(PROP_SIGNAL_PRESENT),
    property_rows::ReadNow(PROP_BLOCK_SIZE),
};

// The first row with the id in the tables, in order; null when none has it.
const PropertyDescriptor* FindProperty(std::span<const PropertyTable> tables, int id) noexcept;

// Bytes per pixel of a pixel format; 0 for a value that is not one.
int BytesPerPixel(int pixelFormat) noexcept;

}  // namespace trv::dev
