#include "device/connection/Connection_TRV04_LVDS_Video.h"

#include "device/connection/PropertyChecker.h"
#include "device/hardware/Hardware_TRV04.h"
#include "device/hardware/VideoCardPort.h"
#include "device/kernels/StreamMerge.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

// clang-format off
constexpr LvdsInputKind kLvdsInputKinds[] = {
    // input              master slave factor spans  merge              clock check
    {INPUT_TYPE_SLVDS,    1,     0,    1,     false, 0,                 false},
    {INPUT_TYPE_DLVDS,    2,     0,    2,     false, 0,                 true},
    {INPUT_TYPE_D2LVDS,   6,     5,    1,     true,  MERGE_MODE_SINGLE, true},
    {INPUT_TYPE_QLVDS,    4,     3,    1,     true,  MERGE_MODE_PAIRS,  true},
    {INPUT_TYPE_OLVDS,    4,     3,    1,     true,  MERGE_MODE_PAIRS,  true},
    {INPUT_TYPE_Q2LVDS,   4,     3,    1,     true,  MERGE_MODE_SINGLE, true},
};
// clang-format on

constexpr int CellId(int cell)
{
    return PROP_LVDS_PIN_MAP + 10 * (cell / 7) + cell % 7;
}

}  // namespace

const LvdsInputKind* FindLvdsInputKind(int inputType)
{
    for (const LvdsInputKind& kind : kLvdsInputKinds)
        if (kind.inputType == inputType)
            return &kind;
    return nullptr;
}

Connection_TRV04_LVDS_Video::Connection_TRV04_LVDS_Video(CaptureDevice* device, const LvdsInputKind& kind)
    : Connection_TRV04_Video(device, kind.inputType), kind_(kind), activeMap_(FindLvdsPreset(LVDS_MAP_VESA_10)->cells)
{
    // The custom map starts as the default map, so a custom selection
    // without a group update keeps a working picture.
    for (int cell = 0; cell < kLvdsCells; ++cell)
        Values().Set(CellId(cell), activeMap_[static_cast<std::size_t>(cell)]);
}

Connection_TRV04_LVDS_Video::~Connection_TRV04_LVDS_Video() = default;

Hardware_TRV04_LVDS* Connection_TRV04_LVDS_Video::LvdsHardware(int card) const
{
    return dynamic_cast<Hardware_TRV04_LVDS*>(Port(card).Hardware());
}

int Connection_TRV04_LVDS_Video::InputInit()
{
    const int cards = DrivenCards();
    for (int i = 0; i < cards; ++i) {
        Hardware_TRV04_LVDS* hardware = LvdsHardware(i);
        if (!hardware)
            return 0;
        hardware->SetLinkMode(i == 0 ? kind_.masterLinkMode : kind_.slaveLinkMode);
    }
    if (Hardware_TRV04_LVDS* master = LvdsHardware(0))
        master->SetPixelsPerClock(kind_.timingFactor);
    return CommitMap();
}

bool Connection_TRV04_LVDS_Video::InputCheck()
{
    // The measured clock is per link; both links reach the card.
    return kind_.checksPixelClock && CardHardware(0).PixelClockOverLimit(2);
}

int Connection_TRV04_LVDS_Video::GroupIo(int group, bool commit)
{
    if (group == PROP_GROUP_LVDS_MAP)
        return commit ? CommitMap() : UpdateMap();
    return Connection_TRV04_Video::GroupIo(group, commit);
}

int Connection_TRV04_LVDS_Video::CommitMap()
{
    const int mode = static_cast<int>(Values().Get(PROP_LVDS_MAP_MODE));
    if (const LvdsPreset* preset = FindLvdsPreset(mode)) {
        activeMap_ = preset->cells;
        activeDepth_ = preset->depth;
    } else {
        for (int cell = 0; cell < kLvdsCells; ++cell)
            activeMap_[static_cast<std::size_t>(cell)] = static_cast<int32_t>(Values().Get(CellId(cell)));
        activeDepth_ = static_cast<int>(Values().Get(PROP_LVDS_COLOR_DEPTH));
    }
    const int cards = DrivenCards();
    for (int i = 0; i < cards; ++i) {
        Hardware_TRV04_LVDS* hardware = LvdsHardware(i);
        if (!hardware)
            break;
        hardware->SetBitMapping(activeDepth_, activeMap_.data());
    }
    return 0;
}

int Connection_TRV04_LVDS_Video::UpdateMap()
{
    for (int cell = 0; cell < kLvdsCells; ++cell)
        Values().Set(CellId(cell), LVDS_CELL_UNUSED);
    return 0;
}

int Connection_TRV04_LVDS_Video::TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode)
{
    const int id = property.id;
    if (id == PROP_LINK_BITS_PER_COLOR) {
        WritePropertyValue(property, buffer, 0, activeDepth_);
        return 0;
    }
    LvdsControl control;
    switch (id) {
        case PROP_LVDS_SYNC_SOURCE:
            control = LvdsControl::SyncSource;
            break;
        case PROP_LVDS_CONTROL_BIT5:
            control = LvdsControl::Bit5;
            break;
        case PROP_LVDS_CONTROL_BIT6:
            control = LvdsControl::Bit6;
            break;
        default:
            return Connection_TRV04_Video::TransferProperty(property, size, buffer, mode);
    }
    const bool on = ReadPropertyValue(property, buffer, 0) != 0;
    const int cards = DrivenCards();
    for (int i = 0; i < cards; ++i) {
        Hardware_TRV04_LVDS* hardware = LvdsHardware(i);
        if (!hardware)
            return ERR_NOT_SUPPORTED;
        hardware->SetControl(control, on);
    }
    return 0;
}

bool Connection_TRV04_LVDS_Video::MergesCards()
{
    return kind_.spansCards && Values().Get(PROP_LVDS_PIXEL_MERGE) == 1;
}

int Connection_TRV04_LVDS_Video::AssembleBlock(void* dest, int cardCount, CaptureThread* threads[])
{
    if (!MergesCards())
        return Connection_TRV04_Video::AssembleBlock(dest, cardCount, threads);
    if (cardCount != 2 && cardCount != 4)
        return ERR_INVALID_PARAMETER;
    const FrameGeometry& g = Geometry();
    const uint32_t mode = kind_.mergeMode;
    // Lines are whole in every stream, so each stripe of lines merges on its own.
    return RunInStripes(cardCount, threads, g.fieldWidth, g.fieldHeight, [&](int firstLine, int lines) {
        const std::size_t offset =
            static_cast<std::size_t>(firstLine) * static_cast<std::size_t>(g.fieldWidth) * g.bytesPerPixel;
        uint8_t* out = static_cast<uint8_t*>(dest) + offset * static_cast<std::size_t>(cardCount);
        if (cardCount == 2)
            return MergeTwoStreams(mode, g.bytesPerPixel, threads[0]->Data() + offset, threads[1]->Data() + offset, out,
                                   g.fieldWidth, lines);
        return MergeFourStreams(mode, g.bytesPerPixel, threads[0]->Data() + offset, threads[1]->Data() + offset,
                                threads[2]->Data() + offset, threads[3]->Data() + offset, out, g.fieldWidth, lines);
    });
}

}  // namespace trv::dev
