// The quick-config menu of a descriptor: ready-made detailed timings.
#include "edid/blocks/DisplayDescriptor.h"
#include "edid/blocks/QuickConfigTimings.h"
#include "edid/core/ECQuickConfigMenu.h"

#include <cstring>

namespace {

// Every 22nd item starts a new column of the submenu.
constexpr int kItemsPerColumn = 22;

void AddRows(ECQuickConfigMenu& menu, int submenu, const std::vector<QuickConfigTiming>& rows,
             ECClosure<void(int)> onClick)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        menu.AddItem(submenu, rows[i].Name, row, row > 0 && row % kItemsPerColumn == 0, onClick);
    }
}

}  // namespace

void DisplayDescriptor::FillQuickConfig(ECQuickConfigMenu& menu, ECApplied applied)
{
    applied_ = applied;
    if (menu.Filler() == this)
        return;
    menu.SetFiller(this);
    menu.Clear();
    const int vesa = menu.AddSubmenu("VESA Timings");
    const int cea = menu.AddSubmenu("CEA Timings");
    AddRows(menu, vesa, VesaQuickConfigTimings(),
            ECClosure<void(int)>::Bind<&DisplayDescriptor::ApplyVesaTiming>(this));
    AddRows(menu, cea, CeaQuickConfigTimings(), ECClosure<void(int)>::Bind<&DisplayDescriptor::ApplyCeaTiming>(this));
}

void DisplayDescriptor::ApplyVesaTiming(int row)
{
    const auto& rows = VesaQuickConfigTimings();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    ApplyImage(rows[static_cast<size_t>(row)].Image.data());
}

void DisplayDescriptor::ApplyCeaTiming(int row)
{
    const auto& rows = CeaQuickConfigTimings();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    ApplyImage(rows[static_cast<size_t>(row)].Image.data());
}

void DisplayDescriptor::ApplyImage(const uint8_t* image)
{
    std::memcpy(entry_->GetData(), image, 18);
    if (!applied_.IsEmpty()) {
        applied_(*entry_);
        return;
    }
    CallRethinkFunction(entry_);
    ECEntry::ReevaluateSubtree(entry_);
}
