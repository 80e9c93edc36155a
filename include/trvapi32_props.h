#ifndef TRVAPI32_PROPS_H
#define TRVAPI32_PROPS_H
/* Ids and value sets a caller of the TRV device API needs: card types and
 * card information ids, property groups and property ids, pixel formats,
 * capture modes, LVDS map modes and cells, and the layout of a video
 * capture block (status bits and the per-card trailer).
 *
 * Plain C (C99); every id is defined here once and the device library's
 * property table is checked against it when the library is built. */

/* Card types of TRVAPI_Device_Enum and CARD_INFO_DEVICE_TYPE. The API card
 * types 5 and 6 (CARD_TYPE_LVDS_ARRAY2/4) are in trvapi32.h. */
#define DEVICE_TYPE_NONE     0
#define DEVICE_TYPE_LVDS     2
#define DEVICE_TYPE_HDMI_DVI 3
#define DEVICE_TYPE_DP       4
#define DEVICE_TYPE_BRIDGE   255

/* Card information ids of TRVAPI_Device_GetCardInfo. */
#define CARD_INFO_REPROBE               (-1)
#define CARD_INFO_DEVICE_TYPE           0
#define CARD_INFO_PRODUCT_NAME          1 /* text, 20 bytes */
#define CARD_INFO_SERIAL                2 /* text, 20 bytes */
#define CARD_INFO_DEVICE_NAME           3 /* text, 260 bytes */
#define CARD_INFO_FPGA_VERSION          4
#define CARD_INFO_FIRMWARE_VERSION      5
#define CARD_INFO_VERSION_OK            6
#define CARD_INFO_EXPECTED_FPGA_VERSION 7
#define CARD_INFO_DP_8                  8
#define CARD_INFO_DP_9                  9
#define CARD_INFO_DP_10                 10

/* Property groups of TRVAPI_Property_Update and TRVAPI_Property_Commit. */
#define PROP_GROUP_TIMING       2
#define PROP_GROUP_FORMAT       3
#define PROP_GROUP_CRC          5
#define PROP_GROUP_LVDS_MAP     7
#define PROP_GROUP_FRAME_CRC    10
#define PROP_GROUP_AUDIO_STATUS 11
#define PROP_GROUP_LINK_STATUS  12
#define PROP_GROUP_COMPARE      13

/* Property ids of TRVAPI_Property_Get and TRVAPI_Property_Set. */
#define PROP_FRAME_MEMORY           1
#define PROP_BUFFER_CAPACITY        2
#define PROP_BUFFER_FILL            3
#define PROP_SIGNAL_PRESENT         4
#define PROP_TIMER                  5
#define PROP_TIMING_PIXEL_CLOCK     2000
#define PROP_TIMING_HSYNC_WIDTH     2001
#define PROP_TIMING_HFRONT_PORCH    2002
#define PROP_TIMING_HBACK_PORCH     2003
#define PROP_TIMING_HACTIVE         2004
#define PROP_TIMING_HTOTAL          2005
#define PROP_TIMING_VSYNC_WIDTH     2006
#define PROP_TIMING_VFRONT_PORCH    2007
#define PROP_TIMING_VBACK_PORCH     2008
#define PROP_TIMING_VACTIVE         2009
#define PROP_TIMING_VTOTAL          2010
#define PROP_TIMING_INTERLACED      2011
#define PROP_TIMING_FRAME_RATE      2012
#define PROP_SYNC_VALID             2013
#define PROP_SYNC_STATUS_BIT1_CLEAR 2014
#define PROP_SYNC_STATUS_BIT3_CLEAR 2015
#define PROP_SYNC_STATUS_BIT4_CLEAR 2016
#define PROP_TIMING_HSYNC_POSITIVE  2017
#define PROP_TIMING_VSYNC_POSITIVE  2018
#define PROP_SYNC_STATUS_BIT7       2019
#define PROP_BLOCK_SIZE             3000
#define PROP_FRAME_WIDTH            3001
#define PROP_FRAME_HEIGHT           3002
#define PROP_BYTES_PER_PIXEL        3003
#define PROP_AUDIO_BLOCK_UNITS      3004
#define PROP_PIXEL_FORMAT           3100
#define PROP_CROP_ENABLE            3101
#define PROP_CROP_WIDTH             3102
#define PROP_CROP_HEIGHT            3103
#define PROP_CROP_LEFT              3104
#define PROP_CROP_TOP               3105
#define PROP_AUDIO_CHANNEL_ENABLE   3106 /* channels 0-7: 3106-3113 */
#define PROP_CAPTURE_MODE           4100
#define PROP_CAPTURE_SEQUENCE       4101
#define PROP_CAPTURE_SKIP           4102
#define PROP_FIELD_MERGE            4103
#define PROP_CRC_ERRORS_R           5000
#define PROP_CRC_ERRORS_G           5001
#define PROP_CRC_ERRORS_B           5002
#define PROP_CRC_ERRORS_TOTAL       5003
#define PROP_CRC_FRAME_COUNT        5004
#define PROP_CRC_ARM                5100
#define PROP_CRC_ENABLE             5101
#define PROP_CRC_MASK_R             5102
#define PROP_CRC_MASK_G             5103
#define PROP_CRC_MASK_B             5104
#define PROP_CRC_TARGET_R           5105
#define PROP_CRC_TARGET_G           5106
#define PROP_CRC_TARGET_B           5107
#define PROP_EDID_BLOCK_COUNT       6000
#define PROP_EDID_BLOCK_0           6200
#define PROP_EDID_BLOCK_1           6201
#define PROP_EDID_BLOCK_2           6202
#define PROP_EDID_BLOCK_3           6203
#define PROP_LVDS_SYNC_SOURCE       7101
#define PROP_LVDS_MAP_MODE          7102
#define PROP_LVDS_COLOR_DEPTH       7103
#define PROP_LVDS_PIXEL_MERGE       7104
#define PROP_LVDS_CONTROL_BIT5      7105
#define PROP_LVDS_CONTROL_BIT6      7106
#define PROP_LVDS_PIN_MAP           7110 /* 7110 + 10 * lane + bit, lanes 0-4, bits 0-6 */
#define PROP_INFOFRAME_AVI          8001
#define PROP_INFOFRAME_SPD          8002
#define PROP_INFOFRAME_AUDIO        8003
#define PROP_INFOFRAME_MPEG         8004
#define PROP_INFOFRAME_VENDOR       8005
#define PROP_AUDIO_CHANNEL_STATUS   8007
#define PROP_FRAME_CRC_R            10000
#define PROP_FRAME_CRC_G            10001
#define PROP_FRAME_CRC_B            10002
#define PROP_AUDIO_STATUS_FLAG      11000
#define PROP_AUDIO_CHANNELS         11001
#define PROP_AUDIO_BITS             11002
#define PROP_AUDIO_SAMPLE_RATE      11003
#define PROP_LINK_INTERLACED        12000
#define PROP_LINK_FRAME_RATE        12001
#define PROP_LINK_COLOR_FORMAT      12002
#define PROP_LINK_BITS_PER_COLOR    12003
#define PROP_LINK_AV_MUTE           12004
#define PROP_LINK_PIXEL_CLOCK       12005
#define PROP_LINK_WIDTH             12006
#define PROP_LINK_HEIGHT            12007
#define PROP_LINK_VIDEO_VALID       12008
#define PROP_LINK_STATUS_FLAG6      12009
#define PROP_LINK_3D_FORMAT         12010
#define PROP_COMPARE_BITS_R         13000
#define PROP_COMPARE_BITS_G         13001
#define PROP_COMPARE_BITS_B         13002
#define PROP_COMPARE_PIXELS_R       13003
#define PROP_COMPARE_PIXELS_G       13004
#define PROP_COMPARE_PIXELS_B       13005
#define PROP_COMPARE_PIXELS_TOTAL   13006
#define PROP_COMPARE_FRAMES_FAILED  13007
#define PROP_COMPARE_FRAMES_R       13008
#define PROP_COMPARE_FRAMES_G       13009
#define PROP_COMPARE_FRAMES_B       13010
#define PROP_COMPARE_CHANNEL_ORDER  13100
#define PROP_COMPARE_OPERATION      13101
#define PROP_COMPARE_MASK_R         13102
#define PROP_COMPARE_MASK_G         13103
#define PROP_COMPARE_MASK_B         13104
#define PROP_COMPARE_RESET          13105

/* Pixel formats (values of PROP_PIXEL_FORMAT). */
#define PIXEL_FORMAT_RGB24         1
#define PIXEL_FORMAT_RGB24_SWAP    2
#define PIXEL_FORMAT_RGB32         3
#define PIXEL_FORMAT_RGB32_SWAP    4
#define PIXEL_FORMAT_RGB48         5
#define PIXEL_FORMAT_RGB48_SWAP    6
#define PIXEL_FORMAT_RGB64         9
#define PIXEL_FORMAT_RGB64_SWAP    10
#define PIXEL_FORMAT_PACKED30_SWAP 15
#define PIXEL_FORMAT_PACKED30      16
#define PIXEL_FORMAT_MONO8         17
#define PIXEL_FORMAT_MONO16        20
#define PIXEL_FORMAT_PAIR8_A       22
#define PIXEL_FORMAT_PAIR8_B       23
#define PIXEL_FORMAT_PAIR16_A      28
#define PIXEL_FORMAT_PAIR16_B      30

/* Capture modes (values of PROP_CAPTURE_MODE): continuous, or one block
 * per start. */
#define CAPTURE_MODE_CONTINUOUS 1
#define CAPTURE_MODE_SINGLE_A   3
#define CAPTURE_MODE_SINGLE_B   4
#define CAPTURE_MODE_SINGLE_C   5

/* LVDS map modes (values of PROP_LVDS_MAP_MODE). */
#define LVDS_MAP_CUSTOM   0
#define LVDS_MAP_6BIT     6
#define LVDS_MAP_JEITA_8  8
#define LVDS_MAP_JEITA_10 10
#define LVDS_MAP_VESA_8   40
#define LVDS_MAP_VESA_10  42

/* LVDS cell codes (values of PROP_LVDS_PIN_MAP + n): a colour cell is its
 * colour's base + the colour bit (0 least significant, up to 9). */
#define LVDS_CELL_UNUSED (-1)
#define LVDS_CELL_HS     0
#define LVDS_CELL_VS     1
#define LVDS_CELL_DE     2
#define LVDS_CELL_RED    16
#define LVDS_CELL_GREEN  32
#define LVDS_CELL_BLUE   48

/* Status bits of TRVAPI_Capture_GetBlock. */
#define CAPTURE_STATUS_LINK_FLAG0   0x1u
#define CAPTURE_STATUS_LINK_FLAG1   0x2u
#define CAPTURE_STATUS_BUFFER_FULL  0x4u
#define CAPTURE_STATUS_SIZE_CHANGED 0x8u
#define CAPTURE_STATUS_STREAM_FLAG  0x10u
#define CAPTURE_STATUS_NO_BLOCK     0x20000000u
#define CAPTURE_STATUS_BUSY         0x40000000u
#define CAPTURE_STATUS_HALTED       0x80000000u

/* A video block is every card's payload followed by one trailer of
 * CAPTURE_TRAILER_SIZE bytes per card, card 0 first. The trailer's first
 * 32-bit word is little-endian; its bits 0-17 are the frame information. */
#define CAPTURE_TRAILER_SIZE            32
#define CAPTURE_TRAILER_FRAME_INFO_MASK 0x3FFFFu

#endif
