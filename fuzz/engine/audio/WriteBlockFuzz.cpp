// Audio blocks are card data: any words, with any channel count and sample
// size the block claims, go through the saver into a WAV file; nothing may be
// written outside the saver's buffer, and the file holds exactly the whole
// frames the interleave made of the block.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/audio/AudioSaverThread.h"
#include "engine/testing/ManualGuiDispatcher.h"

namespace {

struct Saver {
    Saver()
        : file((std::filesystem::temp_directory_path() / ("trv_fuzz_audio_" + std::to_string(::getpid()) + ".wav"))
                   .string())
    {
        saver.SetOutputQueue(&back);
        saver.SetFile(file);
    }
    ~Saver() { std::filesystem::remove(file); }

    // One pass of the saver over a block.
    void Run(trv::AudioBlockDescriptor& block)
    {
        saver.InputQueue()->Push(&block);
        saver.Step();
        if (back.Pop(0) != &block)
            __builtin_trap();
    }

    trv::ManualGuiDispatcher gui;
    trv::ScopedGuiDispatcher scoped{&gui};
    std::string file;
    trv::AudioQueue back;
    trv::AudioSaverThread saver;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Saver s;
    if (size < 2 || size > 65536)
        return 0;
    static constexpr int kBits[] = {0, 8, 16, 24, 32};
    trv::AudioBlockDescriptor block;
    block.channels = data[0] % 9;
    block.bitsPerSample = kBits[data[1] % 5];
    block.sampleRate = 48000;
    block.capacity = static_cast<int32_t>(size - 2);
    block.count = block.capacity;
    block.data.assign(data + 2, data + size);
    block.flags = trv::AUDIO_BLOCK_RECORD;
    s.Run(block);
    block.flags = trv::AUDIO_BLOCK_END;
    s.Run(block);

    std::vector<uint8_t> out(static_cast<size_t>(block.capacity));
    const int32_t length = trv::AudioSaverThread::Interleave(block.data.data(), block.capacity, block.channels,
                                                             block.bitsPerSample, out.data(), block.capacity);
    std::error_code error;
    const auto written = std::filesystem::file_size(s.file, error);
    if (!error && written != 68 + static_cast<uintmax_t>(length < 0 ? 0 : length))
        __builtin_trap();
    return 0;
}
