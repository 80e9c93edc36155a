// Loads a base block from the input, then sets fields chosen by the input to
// values chosen by the input, running the rethinks as the codec window does.
// Every path must keep the tree consistent and the block's checksum right.
#include "edid/api/ECPrimary.h"
#include "edid/core/ECEntry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return static_cast<int32_t>(v);
    }
    std::string Text()
    {
        const size_t n = Byte() % 16;
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char>(Byte());
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 128)
        return 0;
    std::vector<uint8_t> block(data, data + 128);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(block.data(), header, 8);
    block[18] = 1;
    ECPrimary codec(0);
    if (codec.AddBlock(block.data(), 128) != 0)
        std::abort();
    size_t used = 128;
    if (size >= 256 && (data[0] & 1)) {
        std::vector<uint8_t> cea(data + 128, data + 256);
        cea[0] = 0x02;
        codec.AddBlock(cea.data(), 128);
        used = 256;
    }
    Input in(data + used, size - used);
    int steps = 0;
    bool touched = false;
    while (!in.Empty() && steps++ < 64) {
        const auto* chain = codec.GetCollection().GetRoot()->GetEncodeChain();
        std::vector<ECEntry*> entries(chain->begin(), chain->end());
        ECEntry* e = entries[in.Byte() % entries.size()];
        ECVariant v;
        switch (in.Byte() % 4) {
            case 0:
                v.SetInt(in.Int());
                break;
            case 1:
                v.SetInt(static_cast<int8_t>(in.Byte()));
                break;
            case 2:
                v.SetReal(in.Int() / 1000.0);
                break;
            default:
                v.SetText(in.Text());
                break;
        }
        if (e == codec.GetCollection().GetBlockCountEntry())
            continue;  // would open the block-list dialog of a window
        codec.GetCollection().SnapshotBlocks();
        touched = touched || !e->GetInfo().Encode.IsEmpty();
        e->SetValue(v);
        if ((e->GetFlags() & ECT_RETHINK_ON_SET) && !e->Rethink.IsEmpty())
            CallRethinkFunction(e);
        (void)e->GetKindText();
    }
    uint8_t out[128];
    if (codec.GetBlock(0, out, 128) != 128)
        std::abort();
    unsigned sum = 0;
    for (uint8_t b : out)
        sum += b;
    // Every Set of a field that can be written ends with the checksum right.
    if (sum % 256 != 0 && touched)
        std::abort();
    return 0;
}
