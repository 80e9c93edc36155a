#include "device/connection/Connection_TRV04_SLVDS_Video.h"

#include "device/connection/PropertyChecker.h"
#include "device/connection/VideoCardPort.h"
#include "device/hardware/Hardware_TRV04.h"
#include "device/kernels/StreamMerge.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

constexpr int CellId(int cell)
{
    return PROP_LVDS_PIN_MAP + 10 * (cell / 7) + cell % 7;
}

}  // namespace

Connection_TRV04_SLVDS_Video::Connection_TRV04_SLVDS_Video(CaptureDevice* device, int inputType)
    : Connection_TRV04_Video(device, inputType), activeMap_(FindLvdsPreset(LVDS_MAP_VESA_10)->cells)
{
    // The custom map starts as the default map, so a custom selection
    // without a group update keeps a working picture.
    for (int cell = 0; cell < kLvdsCells; ++cell)
        Values().Set(CellId(cell), activeMap_[static_cast<std::size_t>(cell)]);
}

Connection_TRV04_SLVDS_Video::~Connection_TRV04_SLVDS_Video() = default;

Hardware_TRV04_LVDS* Connection_TRV04_SLVDS_Video::LvdsHardware(int card) const
{
    return dynamic_cast<Hardware_TRV04_LVDS*>(Port(card).Hardware());
}

int Connection_TRV04_SLVDS_Video::InputInit()
{
    const int cards = DrivenCards();
    for (int i = 0; i < cards; ++i) {
        Hardware_TRV04_LVDS* hardware = LvdsHardware(i);
        if (!hardware)
            return 0;
        hardware->vidIn.SetLinkMode(LinkMode(i));
    }
    if (Hardware_TRV04_LVDS* master = LvdsHardware(0))
        master->pixelsPerClock = TimingMultiplier();
    return CommitMap();
}

int Connection_TRV04_SLVDS_Video::GroupIo(int group, bool commit)
{
    if (group == PROP_GROUP_LVDS_MAP)
        return commit ? CommitMap() : UpdateMap();
    return Connection_TRV04_Video::GroupIo(group, commit);
}

int Connection_TRV04_SLVDS_Video::CommitMap()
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
        hardware->lvdsMux.SetMapping(activeDepth_, activeMap_.data());
        hardware->sync.ToggleRefresh();
    }
    return 0;
}

int Connection_TRV04_SLVDS_Video::UpdateMap()
{
    for (int cell = 0; cell < kLvdsCells; ++cell)
        Values().Set(CellId(cell), LVDS_CELL_UNUSED);
    return 0;
}

int Connection_TRV04_SLVDS_Video::TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode)
{
    const int id = property.id;
    if (id == PROP_LINK_BITS_PER_COLOR) {
        WritePropertyValue(property, buffer, 0, activeDepth_);
        return 0;
    }
    if (id != PROP_LVDS_SYNC_SOURCE && id != PROP_LVDS_CONTROL_BIT5 && id != PROP_LVDS_CONTROL_BIT6)
        return Connection_TRV04_Video::TransferProperty(property, size, buffer, mode);
    const bool on = ReadPropertyValue(property, buffer, 0) != 0;
    const int cards = DrivenCards();
    for (int i = 0; i < cards; ++i) {
        Hardware_TRV04_LVDS* hardware = LvdsHardware(i);
        if (!hardware)
            return ERR_NOT_SUPPORTED;
        if (id == PROP_LVDS_SYNC_SOURCE)
            hardware->vidIn.SetSyncSource(on);
        else if (id == PROP_LVDS_CONTROL_BIT5)
            hardware->vidIn.SetControlBit5(on);
        else
            hardware->vidIn.SetControlBit6(on);
    }
    return 0;
}

bool Connection_TRV04_SLVDS_Video::MergesCards()
{
    return SpansCards() && Values().Get(PROP_LVDS_PIXEL_MERGE) == 1;
}

int Connection_TRV04_SLVDS_Video::AssembleBlock(void* dest, int cardCount, CaptureThread* threads[])
{
    if (!MergesCards())
        return Connection_TRV04_Video::AssembleBlock(dest, cardCount, threads);
    if (cardCount != 2 && cardCount != 4)
        return ERR_INVALID_PARAMETER;
    const FrameGeometry& g = Geometry();
    const uint32_t mode = MergeMode();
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
