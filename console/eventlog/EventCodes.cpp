#include "console/eventlog/EventCodes.h"

#include "console/eventlog/EventText.h"

namespace trv::console {
namespace {

constexpr bool CodesAreUnique()
{
    for (size_t i = 0; i < kEventCodes.size(); ++i)
        for (size_t j = i + 1; j < kEventCodes.size(); ++j)
            if (kEventCodes[i].code == kEventCodes[j].code)
                return false;
    return true;
}
static_assert(CodesAreUnique());

std::string UnknownCode(uint8_t code)
{
    return FormatC("??? (0x%.2x)", code);
}

}  // namespace

const EventCodeRow* FindEventCode(uint8_t code)
{
    for (const EventCodeRow& row : kEventCodes)
        if (row.code == code)
            return &row;
    return nullptr;
}

std::string EventTypeText(uint8_t code)
{
    const EventCodeRow* row = FindEventCode(code);
    return row ? row->type : UnknownCode(code);
}

std::string EventTextTag(uint8_t code)
{
    const EventCodeRow* row = FindEventCode(code);
    return row ? row->textTag : UnknownCode(code);
}

std::string EventCsvTag(uint8_t code)
{
    const EventCodeRow* row = FindEventCode(code);
    return row ? row->csvTag : UnknownCode(code);
}

bool EventFilters::Shows(uint8_t code) const
{
    const EventCodeRow* row = FindEventCode(code);
    switch (row ? row->group : EventGroup::Generic) {
        case EventGroup::InfoFrames:
            return infoFrames;
        case EventGroup::AvStatus:
            return avStatus;
        case EventGroup::Generic:
            return generic;
        case EventGroup::Never:
            break;
    }
    return false;
}

}  // namespace trv::console
