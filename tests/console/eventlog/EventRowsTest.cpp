#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MemoryEventEngine.h"
#include "console/eventlog/EventCodes.h"
#include "console/eventlog/EventRows.h"
#include "console/eventlog/EventText.h"

namespace trv::console {
namespace {

TEST(EventText, TimestampsInBothFormats)
{
    const struct {
        uint64_t ticks;
        bool human;
        const char* text;
    } cases[] = {
        {0, false, "0.0"},
        {1, false, "0.3"},
        {300000, false, "76800.0"},
        {300000, true, "1:16.800000"},
        {1, true, "0:00.000256"},
        {234375, true, "1:00.000000"},  // exactly one minute
        // Any count a file may hold: minutes beyond 32 bits, digits exact.
        {UINT64_MAX, true, "78706108047827:25.213440"},
        {UINT64_MAX, false, "4722366482869645312.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimestamp(c.ticks, c.human), c.text) << c.ticks;
}

TEST(EventText, HexBytesAndSerials)
{
    const uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0x82};
    EXPECT_EQ(HexBytes(bytes, 4), "00 0a ff 82 ");
    EXPECT_EQ(HexBytes(bytes, 0), "");

    // The data length limits the bytes; a length beyond the record gives its 65.
    EXPECT_EQ(RecordHexBytes(MakeRecord(0x99, {1, 2, 3}, 0, 2)), "01 02 ");
    EXPECT_EQ(RecordHexBytes(MakeRecord(0x99, {}, 0, 200)).size(), 65u * 3);

    CaptureIdentity id;
    const std::string serial = "K0000101";
    std::copy(serial.begin(), serial.end(), id.Serial.begin());
    EXPECT_EQ(id.SerialText(), "K0000101");
    id.Serial.fill('Z');
    id.Serial[0] = 0xB5;  // Latin-1 micro sign, and no NUL at all
    EXPECT_EQ(id.SerialText(), "\u00b5" + std::string(19, 'Z'));
}

TEST(EventRows, DataCellOfEachCode)
{
    const std::vector<uint8_t> video{0x03, 0x44, 0x58, 0x02, 0x14, 0x44, 0x02, 0x00, 0x80, 0x07, 0x38, 0x04};
    std::vector<uint8_t> interlaced = video;
    interlaced[1] = 0x80 | 0x08 | 0x01;  // interlaced, 10 bpc, YCbCr 4:2:2
    interlaced[2] = 0x57;                // 59.9 Hz
    const struct {
        LinkEventRecord record;
        const char* cell;
    } cases[] = {
        {MakeRecord(EVENT_AVMUTE, {1}), "1 (Muted)"},
        {MakeRecord(EVENT_AVMUTE, {0}), "0 (Un-muted)"},
        {MakeRecord(EVENT_AUDIO_STATUS, {0, 2, 16, 0, 0x44, 0xAC, 0, 0}), "44 kHz, 16 bits, 2 channels - Muted"},
        {MakeRecord(EVENT_AUDIO_STATUS, {1, 8, 24, 0, 0x80, 0xBB, 0, 0}), "48 kHz, 24 bits, 8 channels "},
        {MakeRecord(EVENT_VIDEO_STATUS, video), "1920 x 1080 @ 60.0 Hz, RGB, 8 bpc, Pixel clock 148.50 MHz"},
        {MakeRecord(EVENT_VIDEO_STATUS, interlaced),
         "1920 x 1080 @ 59.9 Hz Interlaced, YCbCr 4:2:2, 10 bpc, Pixel clock 148.50 MHz"},
        {MakeRecord(EVENT_VIDEO_STATUS, {0x01, 0x44, 0x58}), "Invalid"},
        {MakeRecord(EVENT_NO_AVI, {}), "No AVI InfoFrame was received for at least 2 consecutive fields"},
        {MakeRecord(EVENT_SYNC_STATUS, {1}), "DE detected"},
        {MakeRecord(EVENT_SYNC_STATUS, {0}), "DE Not detected"},
        {MakeRecord(EVENT_CABLE_STATUS, {1}), "Cable is plugged"},
        {MakeRecord(EVENT_CABLE_STATUS, {0}), "Cable is unplugged"},
        {MakeRecord(EVENT_VENDOR_INFOFRAME, {0x81, 1, 6, 0x2D, 0x03, 0x0C, 0x00, 0x40, 0x80, 0x10}),
         "IEEE 0x000c03 40 80 10 "},
        // The payload stops at the record's valid bytes, and at none for short lengths.
        {MakeRecord(EVENT_VENDOR_INFOFRAME, {0x81, 1, 0x1F, 0, 0x03, 0x0C, 0x00, 0x40, 0x80}), "IEEE 0x000c03 40 80 "},
        {MakeRecord(EVENT_VENDOR_INFOFRAME, {0x81, 1, 2, 0, 0x03, 0x0C, 0x00, 0x40}), "IEEE 0x000c03 "},
        {MakeRecord(EVENT_VBID, {0x14}), "Interlaced, Video Stream present, Audio muted"},
        {MakeRecord(EVENT_VBID, {0x08}), "Not Interlaced, No Video Stream, Audio not muted"},
        {MakeRecord(EVENT_AVI_INFOFRAME, {0x82, 0x02, 0x0D, 0x87}), "82 02 0d 87 "},
        {MakeRecord(EVENT_ACS, {0x04, 0x00}), "04 00 "},
        {MakeRecord(EVENT_MSA, {0x21}), "21 "},
        {MakeRecord(0x99, {1, 2}), "01 02 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventDataCell(c.record, false), c.cell) << int(c.record.code);
        EXPECT_EQ(EventDataCell(c.record, true), RecordHexBytes(c.record));
    }
}

TEST(EventRows, TypesTagsAndFilterGroups)
{
    enum { IF = 1, AV = 2, GE = 4, NEVER = 0 };
    const struct {
        uint8_t code;
        const char* type;
        const char* textTag;
        const char* csvTag;
        int group;
    } cases[] = {
        {EVENT_ACP, "ACP", "ACP     ", "ACP", GE},
        {EVENT_AVMUTE, "AVMUTE", "AVMUTE  ", "AVMUTE", AV},
        {EVENT_AUDIO_STATUS, "Audio Status", "AUDIO ST", "AUDIO STATE", AV},
        {EVENT_VIDEO_STATUS, "Video Status", "VIDEO ST", "VIDEO STATE", AV},
        {EVENT_TIMESTAMP_ROLLOVER, "", "", "", NEVER},
        {EVENT_NO_AVI, "No AVI IF", "NO AVI  ", "NO AVI", GE},
        {EVENT_SYNC_STATUS, "Sync Status", "SYNC ST ", "SYNC STATE", GE},
        {EVENT_CABLE_STATUS, "Cable Status", "CABLE ST", "CABLE STATE", GE},
        {EVENT_AVI_INFOFRAME, "AVI IF", "AVI IF  ", "AVI IF", IF},
        {EVENT_SPD_INFOFRAME, "SPD IF", "SPD IF  ", "SPD IF", IF},
        {EVENT_AUDIO_INFOFRAME, "AUDIO IF", "AUDIO IF", "AUDIO IF", IF},
        {EVENT_MPEG_INFOFRAME, "MPEG IF", "MPEG IF ", "MPEG IF", IF},
        {EVENT_VENDOR_INFOFRAME, "Vendor Specific IF", "VS IF   ", "VS IF", IF},
        {EVENT_ACS, "ACS", "ACS     ", "ACS", AV},
        {EVENT_DP_EXTENSION_PACKET, "Extension Packet", "EXT     ", "EXT", GE},
        {EVENT_VBID, "VB-ID", "VBID    ", "VBID", GE},
        {EVENT_MSA, "MSA", "MSA     ", "MSA", GE},
        {0x99, "??? (0x99)", "??? (0x99)", "??? (0x99)", GE},
        {0x00, "??? (0x00)", "??? (0x00)", "??? (0x00)", GE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(EventTypeText(c.code), c.type);
        EXPECT_EQ(EventTextTag(c.code), c.textTag);
        EXPECT_EQ(EventCsvTag(c.code), c.csvTag);
        // Each group follows its own check box only.
        for (int shown = 0; shown < 8; ++shown) {
            const EventFilters filters{(shown & IF) != 0, (shown & AV) != 0, (shown & GE) != 0};
            EXPECT_EQ(filters.Shows(c.code), (shown & c.group) != 0) << shown;
        }
    }
}

TEST(EventRows, RowTextJoinsTheFourCells)
{
    EXPECT_EQ(EventRowText(4, "1.0", MakeRecord(EVENT_AVMUTE, {1}), false), "5\r\n1.0\r\nAVMUTE\r\n1 (Muted)");
    EXPECT_EQ(EventRowText(0, "0.0", MakeRecord(EVENT_AVMUTE, {1}), true), "1\r\n0.0\r\nAVMUTE\r\n01 ");
}

}  // namespace
}  // namespace trv::console
