#pragma once
// LVDS video: the input's link mode, the lane-bit map (five built-in maps
// and a custom one, group 7) and the input controls. The inputs over two or
// four cards drive every card and merge the cards' pixel streams.
#include "device/connection/Connection_TRV04_Video.h"
#include "device/connection/LvdsMaps.h"
#include "trvapi32.h"

namespace trv::dev {

class Hardware_TRV04_LVDS;

class Connection_TRV04_SLVDS_Video : public Connection_TRV04_Video {
public:
    explicit Connection_TRV04_SLVDS_Video(CaptureDevice* device, int inputType = INPUT_TYPE_SLVDS);
    ~Connection_TRV04_SLVDS_Video() override;

protected:
    int InputInit() override;
    int AssembleBlock(void* dest, int cardCount, CaptureThread* threads[]) override;
    bool MergesCards() override;
    int GroupIo(int group, bool commit) override;
    int TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode) override;

    // Link mode of each card, and the factor of card 0's timing measurement.
    virtual int LinkMode(int card) const { return card == 0 ? 1 : 0; }
    virtual int TimingMultiplier() const { return 1; }
    // Inputs over several cards: the controls and the map act on every card.
    virtual bool SpansCards() const { return false; }
    // How the cards' streams interleave (MERGE_MODE_*).
    virtual uint32_t MergeMode() const { return 0; }

    // Null for a card without LVDS hardware behind it.
    Hardware_TRV04_LVDS* LvdsHardware(int card) const;

private:
    int CommitMap();
    int UpdateMap();
    int DrivenCards() const { return SpansCards() ? CardCount() : 1; }

    LvdsMap activeMap_;
    int activeDepth_ = 10;
};

}  // namespace trv::dev
