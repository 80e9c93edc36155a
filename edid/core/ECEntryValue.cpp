#include "edid/core/ECEntry.h"

#include "edid/core/ECFormat.h"

ECVariant ECEntry::GetValue()
{
    info_->Cached = info_->Decode(param_, data_, *info_);
    return info_->Cached;
}

std::string ECEntry::GetIntText()
{
    ECVariant v = GetValue();
    if (info_->Flags & 0x8) {
        const std::string format = "%s0x" + info_->List + "%s";
        return ECFormatRuntime(format.c_str(), info_->Prefix.c_str(), v.Int, info_->Suffix.c_str());
    }
    return info_->Prefix + v.Text + info_->Suffix;
}

std::string ECEntry::GetRealText()
{
    ECVariant v = GetValue();
    const std::string format = "%s" + info_->List + "%s";
    return ECFormatRuntime(format.c_str(), info_->Prefix.c_str(), v.Real, info_->Suffix.c_str());
}

std::string ECEntry::GetBitText()
{
    ECVariant v = GetValue();
    return info_->Prefix + (v.Int == 1 ? info_->TrueText : info_->FalseText) + info_->Suffix;
}

std::string ECEntry::GetSelectionText()
{
    ECVariant v = GetValue();
    if (!v.Text.empty())
        return info_->Prefix + v.Text + info_->Suffix;
    if (GetKind() == ECT_KIND_TEXT)
        return info_->Prefix + info_->Suffix;
    std::vector<std::string> lines = ECSplitLines(info_->List);
    uint32_t index = v.GetUnsigned();
    if (index < lines.size())
        return info_->Prefix + lines[index] + info_->Suffix;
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
