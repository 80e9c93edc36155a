// Arbitrary VPD blocks: the parser must stay inside the 128 bytes and keep
// its texts within the record's fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/pci/DeviceRecord.h"

using namespace trv::dev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t vpd[128] = {};
    std::memcpy(vpd, data, size < sizeof vpd ? size : sizeof vpd);
    VpdInfo info;
    if (ParseVpd(vpd, &info) && (info.productName.size() > 19 || info.serial.size() > 19))
        std::abort();
    return 0;
}
