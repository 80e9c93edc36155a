#include "edid/core/ECHelper.h"

#include "edid/core/ECEntry.h"

#include <algorithm>

#include <cstring>

void ECHelper::GetName(char* buffer, int size)
{
    if (buffer && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
}

std::unique_ptr<EntryInfo> ECHelper::CreateEntryInfo(uint32_t flags, const std::string& name, ECDecoder decode,
                                                     ECEncoder encode, const std::string& hint, const std::string& list)
{
    auto info = std::make_unique<EntryInfo>();
    info->Decode = decode;
    info->Encode = encode;
    info->Flags = flags;
    info->Name = name;
    info->Hint = hint;
    info->List = list;
    if (info->List.empty()) {
        if (flags & 0x2)
            info->List = "%g";
        else if (flags & 0x8)
            info->List = "%x";
    }
    return info;
}

void ECBlockHelper::Message(const std::string& text, int level)
{
    if (blockEntry_ && !blockEntry_->Message.IsEmpty())
        blockEntry_->Message(level, text);
}

void ECBlockHelper::GetName(char* buffer, int size)
{
    if (!buffer || size <= 0 || !blockEntry_)
        return;
    const std::string& name = blockEntry_->GetName();
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}
