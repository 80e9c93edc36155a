/*
 * Builds the four save-format lists once from the engine's format table and answers item lookups
 * by a list's tag, which is minus its kind. A combo box tagged -3 reads list 3, while any tag
 * outside -4 to -1 finds no item, so its code is 0 and its extension empty. The record-rate text,
 * the audio extension and the file-name hint depend only on their arguments.
 */
#include "console/mainform/RecordRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "engine/records/RecordFormat.h"

namespace trv::console {
namespace {

// The formats of list kind 1 to 4: RGB or YCbCr pixels, 8 or 16 bits.
std::vector<RecordFormatInfo> FormatsOfKind(int kind)
{
    // Kinds 3 and 4 set the first flag and even kinds set the second, so kind 4 asks for (true,
    // true) and kind 1 for (false, false).
    return RecordFormatsFor(kind >= 3, kind % 2 == 0);
}

const SaveFormatItem* ItemOf(int item, int listTag)
{
    // Negating the tag gives the kind. Tag 0 or any positive tag yields an empty list, so every
    // item index is out of range and the caller gets nullptr.
    std::span<const SaveFormatItem> list = SaveFormatList(-listTag);
    if (item < 0 || item >= static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<std::size_t>(item)];
}

std::string Lower(std::string s)
{
    // The cast through unsigned char keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::span<const SaveFormatItem> SaveFormatList(int kind)
{
    // Built on the first call and shared afterwards. Slot 0 stays empty so that the kind can index
    // the array directly.
    static const std::array<std::vector<SaveFormatItem>, 5> kLists = [] {
        std::array<std::vector<SaveFormatItem>, 5> lists;
        for (int k = 1; k <= 4; ++k)
            for (const RecordFormatInfo& format : FormatsOfKind(k))
                lists[static_cast<std::size_t>(k)].push_back(
                    {std::string(format.itemText), format.code, Lower(std::string(format.extension))});
        return lists;
    }();
    if (kind < 1 || kind > 4)
        return {};
    return kLists[static_cast<std::size_t>(kind)];
}

int SaveFormatKind(int colorSpace, int bitsPerPixel)
{
    // Above 24 bits a pixel counts as deep. Colour space 0 at 24 bits gives kind 1, and colour
    // space 2 at 32 bits gives kind 4.
    const bool deep = bitsPerPixel > 24;
    switch (colorSpace) {
        case 0:
            return deep ? 2 : 1;
        case 1:
        case 2:
            return deep ? 4 : 3;
        default:
            return 0;
    }
}

int FindFormatItem(int formatCode, int listTag)
{
    // Tag -2 searches kind 2. The design-time tag 0 returns -1, which is no item.
    const int kind = -listTag;
    if (kind < 1 || kind > 4)
        return -1;
    return EquivalentRecordFormat(formatCode, FormatsOfKind(kind));
}

int FormatCodeOfItem(int item, int listTag)
{
    const SaveFormatItem* row = ItemOf(item, listTag);
    return row ? row->code : 0;
}

std::string VideoExtensionOfItem(int item, int listTag)
{
    const SaveFormatItem* row = ItemOf(item, listTag);
    return row ? row->extension : std::string();
}

std::string AudioExtensionOfItem(int item)
{
    switch (item) {
        case 0:
            return ".wav";
        case 1:
            return ".raw";
        default:
            return "";
    }
}

std::string RecordRateText(int divisor, double rateHz)
{
    char text[64];
    // Divisor 2 at 60 Hz gives "(1/2 = 30.0Hz)". snprintf cuts the text to fit the 64-byte buffer.
    std::snprintf(text, sizeof text, "(1/%d = %.1fHz)", divisor, rateHz / divisor);
    return text;
}

std::string FileNameHint(const std::string& name, bool needsFrameNumber)
{
    // Reserved characters are checked first, so a name with both faults shows only this hint. An
    // empty name passes unless the '#' is required.
    if (name.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return "The filename may not include \\, /, :, *, ?, \", <, >, |";
    if (needsFrameNumber && name.find('#') == std::string::npos)
        return "The filename must include '#' to indicate frame number position";
    return "";
}

}  // namespace trv::console
