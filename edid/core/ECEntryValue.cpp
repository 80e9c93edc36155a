#include "edid/core/ECEntry.h"

#include "edid/core/ECFormat.h"

ECVariant ECEntry::GetValue()
{
    Info->Cached = Info->Decode(Param, Data, *Info);
    return Info->Cached;
}

std::string ECEntry::GetIntText()
{
    ECVariant v = GetValue();
    if (Info->Flags & 0x8) {
        const std::string format = "%s0x" + Info->List + "%s";
        return ECFormatRuntime(format.c_str(), Info->Prefix.c_str(), v.Int, Info->Suffix.c_str());
    }
    return Info->Prefix + v.Text + Info->Suffix;
}

std::string ECEntry::GetRealText()
{
    ECVariant v = GetValue();
    const std::string format = "%s" + Info->List + "%s";
    return ECFormatRuntime(format.c_str(), Info->Prefix.c_str(), v.Real, Info->Suffix.c_str());
}

std::string ECEntry::GetBitText()
{
    ECVariant v = GetValue();
    return Info->Prefix + (v.Int == 1 ? Info->TrueText : Info->FalseText) + Info->Suffix;
}

std::string ECEntry::GetSelectionText()
{
    ECVariant v = GetValue();
    if (!v.Text.empty())
        return Info->Prefix + v.Text + Info->Suffix;
    if (GetKind() == ECT_KIND_TEXT)
        return Info->Prefix + Info->Suffix;
    std::vector<std::string> lines = ECSplitLines(Info->List);
    uint32_t index = v.GetUnsigned();
    if (index < lines.size())
        return Info->Prefix + lines[index] + Info->Suffix;
    return "Index reference out of range";
}

std::string ECEntry::GetKindText()
{
    switch (GetKind()) {
        case ECT_KIND_INTEGER:
        case ECT_KIND_HEX:
            return GetIntText();
        case ECT_KIND_REAL:
            return GetRealText();
        case ECT_KIND_BIT:
            return GetBitText();
        case ECT_KIND_TEXT:
        case ECT_KIND_SELECTION:
        case ECT_KIND_COMPUTED:
        case ECT_KIND_SELECTION_TEXT:
        case ECT_KIND_ACTION:
            return GetSelectionText();
        case ECT_KIND_GROUP:
            return GetValue().Text;
        default:
            return std::string();
    }
}

std::string ECEntry::GetChildText()
{
    return ComposedText();
}

ECVariant ECEntry::ComposeChildValues(int32_t, uint8_t*, EntryInfo&)
{
    ECVariant v;
    v.SetText(ComposedText());
    return v;
}

std::string ECEntry::ComposedText()
{
    if (!HasChildren())
        return std::string();
    std::string sep;
    std::string lines;
    const int count = GetChildCount();
    for (int i = 0; i < count; ++i) {
        ECEntry* c = GetChild(i);
        if (!c || c->HasChildren())
            continue;
        const uint32_t kind = c->GetKind();
        if (kind == ECT_KIND_GROUP)
            lines += c->GetValue().Text;
        else if (kind != ECT_KIND_LABEL && kind <= ECT_KIND_ACTION)
            lines += c->GetName() + "=" + c->GetKindText() + "\n";
        sep = " = \n";
    }
    for (int i = 0; i < count; ++i) {
        ECEntry* c = GetChild(i);
        if (!c || !c->HasChildren())
            continue;
        const uint32_t kind = c->GetKind();
        if (kind == ECT_KIND_GROUP)
            lines += sep + c->GetName() + "= \n = \n" + c->ComposedText();
        else if (kind != ECT_KIND_LABEL && kind <= ECT_KIND_ACTION)
            lines += sep + c->GetName() + "=" + c->GetKindText() + "\n = \n" + c->ComposedText();
        sep = " = \n";
    }
    return lines;
}
