#pragma once
#include <cstdint>

// Names and images of the CEA-861 extension block, as the editor shows them.

// Type name of a data block image, by its tag code and, for tag 7, its
// extended tag code in byte 1.
const char* CeaDataBlockTypeName(const uint8_t* image);

// The type entry's selection list and the default image each item writes.
extern const char* const kCeaTypeList;
inline constexpr int kCeaTypeItems = 11;

// Writes item's default image into the first 32 bytes; false for an item
// that has none (the image is left alone).
bool CeaWriteDefaultImage(int item, uint8_t* image);

// 1920x1080p, written into new descriptor positions by the descriptor count.
extern const uint8_t kDefaultDtdImage[18];
// A complete VESA video display device data block.
extern const uint8_t kDefaultVddiImage[32];

// The video formats a short video descriptor can name: item i of the
// "Video mode" list is row i, VICs 1 to 127 then 193 to 219.
struct CeaVic {
    int Vic;
    const char* Name;
};
inline constexpr int kCeaVicCount = 154;
extern const CeaVic kCeaVics[kCeaVicCount];
// The list item of a VIC, or -1 when the table has no such VIC.
int CeaVicItem(int vic);
// The VIC of a list item, or -1.
int CeaItemVic(int item);
// The names of the rows joined by CR LF.
const char* CeaVicNameList();

// What a short video descriptor byte stands for: its VIC (0 for a reserved
// byte) and whether it marks the format as native.
struct CeaSvd {
    int Vic;
    bool Native;
};
CeaSvd CeaDecodeSvd(uint8_t byte);
// HDMI VIC names: item i names HDMI VIC i (0 is reserved).
extern const char* const kHdmiVicNameList;
inline constexpr int kHdmiVicNames = 5;

// Short audio descriptor format items: item i names format code i + 1.
extern const char* const kAudioFormatList;

// Extension codes of audio format 15 (byte 2 bits 7-3 of the descriptor):
// item i of the "Extended audio format" list is row i.
struct CeaExtAudio {
    int Code;
    const char* Name;
};
inline constexpr int kCeaExtAudioCount = 12;
extern const CeaExtAudio kCeaExtAudio[kCeaExtAudioCount];
const char* CeaExtendedAudioList();
// The name of an extension code, "RESERVED" for a code the table lacks.
const char* CeaExtendedAudioName(int code);
