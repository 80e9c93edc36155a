#pragma once
#include <cstdint>
#include <string>

#include "console/linkstatus/VicTable.h"

namespace trv::console {

// The bytes as lower-case hexadecimal pairs separated by one blank.
std::string FormatHex(const uint8_t* bytes, int n);

// The link group's values (property ids 12000 to 12010).
struct LinkVideoStatus {
    int interlaced = 0;    // 12000
    int frameRate = 0;     // 12001, 0.1 Hz
    int colorFormat = 0;   // 12002
    int bitsPerColor = 0;  // 12003
    int avMute = 0;        // 12004
    int pixelClock = 0;    // 12005, kHz
    int width = 0;         // 12006
    int height = 0;        // 12007
    int videoValid = 0;    // 12008
    int format3d = 0;      // 12010
};

std::string ColorFormatText(int colorFormat);
std::string Format3dText(int format3d);
// The "Video status" row.
std::string VideoStatusText(const LinkVideoStatus& status);

// The timing group's values (property ids 2000 to 2012, 2017 and 2018).
struct SyncTiming {
    int pixelClock = 0;  // Hz
    int hSyncWidth = 0;
    int hFrontPorch = 0;
    int hBackPorch = 0;
    int hActive = 0;
    int hTotal = 0;
    int vSyncWidth = 0;
    int vFrontPorch = 0;
    int vBackPorch = 0;
    int vActive = 0;
    int vTotal = 0;
    int interlaced = 0;
    int frameRate = 0;  // mHz
    int hSyncPositive = 0;
    int vSyncPositive = 0;
};

// 'i', 'p', or a blank for a value that is neither 1 nor 0.
char ScanChar(int interlaced);
// '+', '-', or a blank likewise.
char PolarityChar(int positive);
// The measured timing in the units of the timing table.
VicTiming MeasuredTiming(const SyncTiming& sync);
// The "Sync details" row, starting with the timing's VIC name.
std::string SyncDetailsText(const SyncTiming& sync);

// The "Audio status" row.
std::string AudioStatusText(bool muted, int sampleRate, int channels, int bits);

}  // namespace trv::console
