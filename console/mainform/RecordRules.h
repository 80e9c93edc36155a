#pragma once
// The record tab's rules that need no window: the save-format lists that
// follow the incoming video format, the record-rate texts and the file-name
// hints. Where the files of a recording go is the engine's RecordSession.
#include <cstdint>
#include <span>
#include <string>

namespace trv::console {

// An item of a save-format list, as the format table gives it.
struct SaveFormatItem {
    std::string text;
    int32_t code;           // RECORD_FORMAT_*
    std::string extension;  // lower case, with its dot
};

// The items of save-format list kind 1 to 4 (RGB 8-bit, RGB 16-bit, YCbCr
// 8-bit, YCbCr 16-bit); empty for any other kind.
std::span<const SaveFormatItem> SaveFormatList(int kind);
// The list kind for the grab worker's colour space (0 RGB, 1 YCbCr 4:4:4,
// 2 YCbCr 4:2:2) and depth; 0 keeps the current list.
int SaveFormatKind(int colorSpace, int bitsPerPixel);

// A list's tag is minus its kind (0: the design-time list).
int FindFormatItem(int formatCode, int listTag);
int FormatCodeOfItem(int item, int listTag);
std::string VideoExtensionOfItem(int item, int listTag);
std::string AudioExtensionOfItem(int item);

// Item d-1 of the record-rate list for a source of rateHz frames a second.
std::string RecordRateText(int divisor, double rateHz);

// The hint of an invalid file name, empty when the name is valid. Image file
// names must also carry the "#" the frame number replaces.
std::string FileNameHint(const std::string& name, bool needsFrameNumber);

}  // namespace trv::console
