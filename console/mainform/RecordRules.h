#pragma once
// The record tab's rules that need no window: the save-format lists that
// follow the incoming video format, the record-rate texts, and the naming of
// record folders, image files and the audio file.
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

// A leading "~" stands for the user's home folder.
std::string ExpandHome(const std::string& path);
bool FolderExists(const std::string& path);

// A folder text with "#": one trailing "/" dropped, split at the last "/".
// Without any "/" both parts are the whole text.
struct FolderParts {
    std::string parent;
    std::string last;
};
FolderParts SplitRecordFolder(const std::string& text);
// The parent has no "#", the last part has one (whether the parent exists
// is asked separately).
bool RecordFolderPattern(const FolderParts& parts);

// The hint of an invalid file name, empty when the name is valid. Image file
// names must also carry the "#" the frame number replaces.
std::string FileNameHint(const std::string& name, bool needsFrameNumber);

// The extension of a file name with its dot, as typed; empty without one.
std::string FileExtension(const std::string& name);
// name with extension appended unless it already ends so (any case).
std::string WithExtension(const std::string& name, const std::string& extension);

// What the save worker writes frame n to: prefix + n + suffix. folder ends in "/".
struct FrameNames {
    std::string prefix;
    std::string suffix;
};
FrameNames RecordFrameNames(const std::string& folder, const std::string& name, const std::string& extension);

}  // namespace trv::console
