#pragma once
// LVDS video: the input's link mode, the lane-bit map (five built-in maps
// and a custom one, group 7) and the input controls. The inputs over two or
// four cards drive every card and merge the cards' pixel streams. The input
// kinds differ only in the values of their row in LvdsInputKind's table.
#include "device/connection/Connection_TRV04_Video.h"
#include "device/connection/LvdsMaps.h"

#include <cstdint>

namespace trv::dev {

class Hardware_TRV04_LVDS;

struct LvdsInputKind {
    int inputType;
    // Link mode of card 0 and of the other cards.
    int masterLinkMode;
    int slaveLinkMode;
    // Factor of card 0's timing measurement (pixels per clock).
    int timingFactor;
    // The controls and the map act on every card, and the cards' streams
    // are merged in mergeMode (MERGE_MODE_*).
    bool spansCards;
    uint32_t mergeMode;
    // A start is refused (-38) when both links together carry more than the
    // card's pixel clock limit.
    bool checksPixelClock;
};

// The row of an LVDS input type; null for any other input.
const LvdsInputKind* FindLvdsInputKind(int inputType);

class Connection_TRV04_LVDS_Video final : public Connection_TRV04_Video {
public:
    // kind is a row of the table (FindLvdsInputKind).
    Connection_TRV04_LVDS_Video(CaptureDevice* device, const LvdsInputKind& kind);
    ~Connection_TRV04_LVDS_Video() override;

protected:
    int InputInit() override;
    bool InputCheck() override;
    int AssembleBlock(void* dest, int cardCount, CaptureThread* threads[]) override;
    bool MergesCards() override;
    int GroupIo(int group, bool commit) override;
    int TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode) override;

private:
    // Null for a card without LVDS hardware behind it.
    Hardware_TRV04_LVDS* LvdsHardware(int card) const;
    int CommitMap();
    int UpdateMap();
    int DrivenCards() const { return kind_.spansCards ? CardCount() : 1; }

    const LvdsInputKind& kind_;
    LvdsMap activeMap_;
    int activeDepth_ = 10;
};

}  // namespace trv::dev
