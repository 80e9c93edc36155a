#include "device/api/ApiNames.h"

namespace trv::dev {

namespace {

constexpr const char* kInputNames[] = {
    "DVI",                       // INPUT_TYPE_DVI
    "LVDS Dual link",            // INPUT_TYPE_DLVDS
    "DisplayPort",               // INPUT_TYPE_DP
    "HDMI",                      // INPUT_TYPE_HDMI
    "LVDS Quad link",            // INPUT_TYPE_QLVDS
    "LVDS Octal link",           // INPUT_TYPE_OLVDS
    "LVDS Single link",          // INPUT_TYPE_SLVDS
    "LVDS Dual link (2 cards)",  // INPUT_TYPE_D2LVDS
    "LVDS Quad link (2 cards)",  // INPUT_TYPE_Q2LVDS
};

constexpr const char* kSourceNames[] = {"Video", "Audio", "Event log"};

template <int N>
const char* Lookup(const char* const (&table)[N], int index)
{
    return index >= 0 && index < N ? table[index] : nullptr;
}

}  // namespace

const char* InputTypeName(int inputType)
{
    return Lookup(kInputNames, inputType);
}
const char* SourceTypeName(int sourceType)
{
    return Lookup(kSourceNames, sourceType);
}

}  // namespace trv::dev
