#include "engine/records/RecordFormat.h"

#include <algorithm>

namespace trv {
namespace {

static_assert(
    [] {
        for (std::size_t i = 0; i < kRecordFormats.size(); ++i)
            if (kRecordFormats[i].code != static_cast<int32_t>(i))
                return false;
        return true;
    }(),
    "a format's row is its code");

// Where a file type first appears in the table.
std::size_t TypeRank(std::string_view extension)
{
    for (std::size_t i = 0; i < kRecordFormats.size(); ++i)
        if (kRecordFormats[i].extension == extension)
            return i;
    return kRecordFormats.size();
}

}  // namespace

std::vector<RecordFormatInfo> RecordFormatsFor(bool ycbcr, bool deep)
{
    std::vector<RecordFormatInfo> list;
    for (const RecordFormatInfo& format : kRecordFormats)
        if (format.deep == deep && !(ycbcr ? format.rgb : format.ycbcr))
            list.push_back(format);
    std::stable_sort(list.begin(), list.end(), [](const RecordFormatInfo& a, const RecordFormatInfo& b) {
        return TypeRank(a.extension) < TypeRank(b.extension);
    });
    return list;
}

int EquivalentRecordFormat(int32_t previousCode, std::span<const RecordFormatInfo> list)
{
    const std::optional<RecordFormatInfo> previous = FindRecordFormat(previousCode);
    if (!previous)
        return -1;
    const std::string_view type = previous->rebuiltAs.empty() ? previous->extension : previous->rebuiltAs;
    for (const std::string_view wanted : {type, kAnyPixelsFileType})
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].extension == wanted)
                return static_cast<int>(i);
    return -1;
}

std::string RecordFormatPattern(const RecordFormatInfo& format)
{
    return "*" + std::string(format.extension);
}

}  // namespace trv
