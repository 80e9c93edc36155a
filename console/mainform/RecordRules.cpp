#include "console/mainform/RecordRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "engine/records/RecordFormat.h"

namespace trv::console {
namespace {

constexpr SaveFormatItem kRgb24[] = {
    {"24 bpp, .JPG", RECORD_FORMAT_JPG24, ".jpg"},
    {"24 bpp, .PPM (Portable Pixel Map)", RECORD_FORMAT_PPM24, ".ppm"},
    {"24 bpp, .PNG (Portable Network Graphics)", RECORD_FORMAT_PNG24, ".png"},
    {"24 bpp, .BMP (Windows Bitmap)", RECORD_FORMAT_BMP24, ".bmp"},
    {"24 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW24, ".raw"},
    {"24 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC24, ".asc"},
};
constexpr SaveFormatItem kRgb48[] = {
    {"48 bpp, .PPM (Portable Pixel Map)", RECORD_FORMAT_PPM48, ".ppm"},
    {"48 bpp, .PNG (Portable Network Graphics)", RECORD_FORMAT_PNG48, ".png"},
    {"48 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW48, ".raw"},
    {"48 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC48, ".asc"},
};
constexpr SaveFormatItem kYcbcr24[] = {
    {"24 bpp, .JPG", RECORD_FORMAT_JPG_YCBCR, ".jpg"},
    {"24 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW24, ".raw"},
    {"24 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC24, ".asc"},
    {"24 bpp, .YUV (UYVY 4:2:2)", RECORD_FORMAT_YUV, ".yuv"},
    {"24 bpp, .IYU (IYU2 4:4:4)", RECORD_FORMAT_IYU, ".iyu"},
};
constexpr SaveFormatItem kYcbcr48[] = {
    {"48 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW48, ".raw"},
    {"48 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC48, ".asc"},
};

// The item of list kind 1-4 (columns) to select after a rebuild, by the
// format code selected before (rows).
constexpr std::array<std::array<int, 4>, 13> kEquivalentItem{{
    {0, 2, 0, 0},  // JPG24
    {1, 0, 1, 0},  // PPM24
    {1, 0, 1, 0},  // PPM48
    {2, 1, 1, 0},  // PNG24
    {2, 1, 1, 0},  // PNG48
    {3, 2, 1, 0},  // BMP24
    {4, 2, 1, 0},  // RAW24
    {4, 2, 1, 0},  // RAW48
    {5, 3, 2, 1},  // ASC24
    {5, 3, 2, 1},  // ASC48
    {0, 2, 0, 0},  // JPG from YCbCr
    {4, 2, 4, 0},  // YUV
    {4, 2, 4, 0},  // IYU
}};

const SaveFormatItem* ItemOf(int item, int listTag)
{
    std::span<const SaveFormatItem> list = SaveFormatList(-listTag);
    if (item < 0 || item >= static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<std::size_t>(item)];
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::span<const SaveFormatItem> SaveFormatList(int kind)
{
    switch (kind) {
        case 1:
            return kRgb24;
        case 2:
            return kRgb48;
        case 3:
            return kYcbcr24;
        case 4:
            return kYcbcr48;
        default:
            return {};
    }
}

int SaveFormatKind(int colorSpace, int bitsPerPixel)
{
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
    const int kind = -listTag;
    if (formatCode < 0 || formatCode >= static_cast<int>(kEquivalentItem.size()) || kind < 1 || kind > 4)
        return -1;
    return kEquivalentItem[static_cast<std::size_t>(formatCode)][static_cast<std::size_t>(kind - 1)];
}

int FormatCodeOfItem(int item, int listTag)
{
    const SaveFormatItem* row = ItemOf(item, listTag);
    return row ? row->code : 0;
}

std::string VideoExtensionOfItem(int item, int listTag)
{
    const SaveFormatItem* row = ItemOf(item, listTag);
    return row ? row->extension : "";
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
    std::snprintf(text, sizeof text, "(1/%d = %.1fHz)", divisor, rateHz / divisor);
    return text;
}

std::string ExpandHome(const std::string& path)
{
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + path.substr(1);
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    const std::string p = ExpandHome(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FolderParts SplitRecordFolder(const std::string& text)
{
    std::string t = text;
    if (!t.empty() && t.back() == '/')
        t.pop_back();
    const std::size_t slash = t.rfind('/');
    if (slash == std::string::npos)
        return {t, t};
    return {t.substr(0, slash), t.substr(slash + 1)};
}

bool RecordFolderPattern(const FolderParts& parts)
{
    return parts.parent.find('#') == std::string::npos && parts.last.find('#') != std::string::npos;
}

std::string FileNameHint(const std::string& name, bool needsFrameNumber)
{
    if (name.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return "The filename may not include \\, /, :, *, ?, \", <, >, |";
    if (needsFrameNumber && name.find('#') == std::string::npos)
        return "The filename must include '#' to indicate frame number position";
    return "";
}

std::string FileExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return "";
    return name.substr(dot);
}

std::string WithExtension(const std::string& name, const std::string& extension)
{
    return Lower(FileExtension(name)) == extension ? name : name + extension;
}

FrameNames RecordFrameNames(const std::string& folder, const std::string& name, const std::string& extension)
{
    const std::size_t hash = name.rfind('#');
    const std::string full = WithExtension(name, extension);
    if (hash == std::string::npos)
        return {folder + full, ""};
    return {folder + name.substr(0, hash), full.substr(hash + 1)};
}

}  // namespace trv::console
