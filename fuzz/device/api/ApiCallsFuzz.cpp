// Drives the exported API with call sequences and arguments taken from the
// input, over a small model of cards: any order of calls, any index, stale,
// foreign and null handles, null pointers where the API allows them.
// Buffers always have the size the caller promises.
#include "device/api/ScopedDeviceModelFactory.h"
#include "device/system/testing/FakeDeviceModel.h"
#include "trvapi32.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace trv::dev;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // Mostly small values near the valid indexes, sometimes anything.
    int index()
    {
        uint8_t b = byte();
        return b < 240 ? static_cast<int>(b % 8) - 1 : int32();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

fake::Factory* g_factory = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_factory = new fake::Factory({{3, "KS00F001"}, {2, "LM00M002"}, {2, "LS00S003"}, {4, "DP00F004"}});
    SetDeviceModelFactory(g_factory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    void* handles[8] = {};
    int foreign = 0;
    alignas(8) unsigned char buffer[256];
    char text[69];
    TRVAPI_Initialize();
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        const uint8_t op = in.byte();
        void*& slot = handles[op >> 5];
        void* handle = (op & 0x10) ? static_cast<void*>(&foreign) : slot;
        int value = 0;
        int size = in.byte();  // never above the buffer's 256 bytes
        switch (op % 16) {
            case 0:
                TRVAPI_Device_GetSourceHandle(in.index(), in.index(), in.index(), &slot);
                break;
            case 1:
                TRVAPI_Device_ReleaseSourceHandle(&slot);
                break;
            case 2:
                TRVAPI_Device_Enum(in.index(), (op & 0x20) ? nullptr : &value);
                break;
            case 3:
                TRVAPI_Device_EnumSources(in.index(), in.index(), in.index(), &value);
                break;
            case 4:
                TRVAPI_Device_GetCardInfo(in.index(), in.index(), in.int32(), size, (op & 0x20) ? nullptr : buffer);
                break;
            case 5:
                TRVAPI_Property_Get(handle, in.int32(), size, (op & 0x20) ? nullptr : buffer);
                break;
            case 6:
                TRVAPI_Property_Set(handle, in.int32(), size, buffer);
                break;
            case 7:
                TRVAPI_Property_Update(handle, in.int32());
                TRVAPI_Property_Commit(handle, in.int32());
                break;
            case 8:
                TRVAPI_Capture_Start(handle);
                break;
            case 9:
                TRVAPI_Capture_GetBlock(handle, size, (op & 0x20) ? nullptr : buffer, &value, nullptr);
                break;
            case 10:
                TRVCapture_GetBlock(handle, in.int32(), size, buffer, nullptr, &value, in.int32(), in.int32());
                break;
            case 11:
                TRVAPI_Capture_Stop(handle);
                break;
            case 12:
                TRVAPI_HPD_Pulse(handle, in.int32());
                TRVAPI_HPD_High(handle);
                TRVAPI_HPD_Low(handle);
                break;
            case 13:
                TRVAPI_CompareFrame(handle, 8, 1, buffer, buffer + 64, buffer + 128);
                break;
            case 14:
                TRVAPI_VerboseError(in.int32(), text);
                TRVAPI_Device_GetInputName(in.index(), text);
                break;
            case 15:
                TRVDevice_GetSlaveCount(in.index(), &value);
                TRVDevice_GetSlaveInfo(in.index(), in.int32(), 0, size, buffer);
                if (op & 0x20) {
                    // Start over: every handle of the old model becomes stale.
                    TRVAPI_Uninitialize();
                    TRVAPI_Initialize();
                }
                break;
        }
    }
    TRVAPI_Uninitialize();
    return 0;
}
