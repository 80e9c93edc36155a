#include "edid/cea/CeaDescriptorBridge.h"

#include "edid/blocks/DisplayDescriptor.h"

namespace {

class CeaDisplayDescriptor : public CeaDescriptor {
public:
    CeaDisplayDescriptor(ECTreeView* tree, ECEntry* parent, int position, uint8_t* image)
        : descriptor_(tree, parent, position, image)
    {
    }

private:
    DisplayDescriptor descriptor_;
};

}  // namespace

std::unique_ptr<CeaDescriptor> CreateCeaDescriptor(ECTreeView* tree, ECEntry* parent, int position, uint8_t* image)
{
    return std::make_unique<CeaDisplayDescriptor>(tree, parent, position, image);
}
