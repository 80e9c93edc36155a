// EC_AddBlock with any bytes and length, on the standard codecs and on the
// toy codec, followed by reading every block back.
#include "edid/api/ECPrimary.h"
#include "eccodec.h"

#include "ToyCodec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Exercise(EC_HANDLE h, const uint8_t* data, size_t size)
{
    // Blocks of 128 bytes first, then the whole input as one block.
    for (size_t off = 0; off + 128 <= size; off += 128)
        EC_AddBlock(h, data + off, 128);
    EC_AddBlock(h, data, static_cast<int>(size));
    int count = 0;
    if (EC_GetBlockCount(h, &count) != 1)
        std::abort();
    unsigned char buffer[256];
    for (int i = 0; i <= count; ++i) {
        const int length = EC_GetBlock(h, i, nullptr, 0);
        const int copied = EC_GetBlock(h, i, buffer, sizeof buffer);
        if (i == count ? (length != 0 || copied != 0) : (length != 128 || copied != 128))
            std::abort();
    }
    EC_ClearBlocks(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 128 * 8)
        return 0;
    EC_HANDLE standard = EC_Create(3);
    Exercise(standard, data, size);
    EC_Destroy(standard);

    // The toy codec takes blocks that begin with 7Eh; its fields decode any
    // bytes and follow the block count.
    std::vector<uint8_t> tagged(data, data + size);
    for (size_t off = 0; off < tagged.size(); off += 128)
        tagged[off] = ToyCodec::kTag;
    ECPrimary toy(nullptr, {&ToyCodec::Recognise});
    Exercise(toy.Handle(), tagged.data(), tagged.size());
    return 0;
}
