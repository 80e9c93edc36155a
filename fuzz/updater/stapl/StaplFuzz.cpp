// The player over arbitrary program text: every input must end with a status,
// within its step and memory budget, and give back every block it took.
#include <cstdint>
#include <cstdlib>
#include <map>

#include "updater/stapl/JamPlayer.h"

namespace {

using namespace trv::stapl;

class FuzzPlatform final : public JamPlatform {
public:
    FuzzPlatform(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ~FuzzPlatform() override
    {
        if (!blocks_.empty())
            std::abort();  // the player must give back what it took
    }

    int JamGetc() override { return pos_ < size_ ? data_[pos_++] : -1; }
    int JamSeek(long position) override
    {
        if (position < 0 || static_cast<size_t>(position) >= size_)
            return -1;
        pos_ = static_cast<size_t>(position);
        return 0;
    }
    int JamJtagIo(int tms, int tdi, int readTdo) override
    {
        // A one-stage delay line stands in for a chain.
        const int out = last_;
        last_ = tdi ^ tms;
        return readTdo ? out : 0;
    }
    void JamMessage(const char*) override {}
    void JamExportInteger(const char*, long) override {}
    void JamDelay(long) override {}
    int JamVectorMap(int signalCount, const char* const*) override { return signalCount; }
    int JamVectorIo(int signalCount, const uint32_t*, const uint32_t*, uint32_t* capture) override
    {
        if (capture)
            capture[0] = 0x5;
        return signalCount;
    }
    int JamSetFrequency(long) override { return 0; }
    void* JamMalloc(size_t size) override
    {
        void* p = std::malloc(size);
        if (p)
            blocks_[p] = size;
        return p;
    }
    void JamFree(void* ptr) override
    {
        if (blocks_.erase(ptr) != 1)
            std::abort();
        std::free(ptr);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int last_ = 1;
    std::map<void*, size_t> blocks_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JamLimits limits;
    limits.maxSteps = 200000;
    limits.memoryCap = size_t{16} << 20;
    limits.maxProgramNodes = 200000;
    limits.maxStackDepth = 256;
    {
        FuzzPlatform p(data, size);
        uint16_t expected = 0, actual = 0;
        JamCheckCrc(p, static_cast<long>(size), &expected, &actual);
    }
    for (const char* action : {"PROGRAM", "INTERROGATE"}) {
        FuzzPlatform p(data, size);
        const JamResult r = JamExecute(p, static_cast<long>(size), nullptr, 0, action, {"DO_VERIFY=1"}, true, limits);
        if (r.status < 0 || r.status >= kJamStatusCount)
            std::abort();
    }
    return 0;
}
