// Card state files are left by other processes and may be cut short,
// overwritten or truncated while in use: opening and using any file must end
// in a usable state (kept aside when damaged), never in a crash or a signal.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/core/StateFile.h"

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const std::string dir = [] {
        std::string base = sim::StateDirectory();  // empty when the folder under /tmp is refused
        if (base.empty())
            base = std::filesystem::temp_directory_path().string();
        return base + "/fuzz-" + std::to_string(getpid());
    }();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/card-F.state";
    const uint8_t flags = data[0];
    const size_t at = (size_t(data[1]) | size_t(data[2]) << 8) * 16;
    const size_t cut = size_t(data[3]) * 4099;
    data += 4;
    size -= 4;

    // Either the bytes alone, or a sound file with the bytes laid over it.
    std::vector<uint8_t> file(data, data + size);
    if (flags & 1) {
        file.assign(sim::StateFile::kFileSize, 0);
        const uint32_t header[2] = {sim::StateFile::kMagic, sim::StateFile::kLayoutVersion};
        std::memcpy(file.data(), header, sizeof header);
        for (size_t i = 0; i < size && at + i < file.size(); ++i)
            file[at + i] = data[i];
    }
    WriteFile(path, file);

    auto state = sim::StateFile::open(path, [](sim::StateFile& f) { f.writeU32(sim::StateFile::kEepromAt, 1); });
    if (!state)
        std::abort();
    if (flags & 2)
        (void)!truncate(path.c_str(), static_cast<off_t>(cut));  // from outside, while in use
    uint8_t buffer[600];
    state->read(sim::StateFile::eepromOffset(flags >> 6), buffer, sizeof buffer);
    state->write(sim::StateFile::kFlashAt + at, data, size < 64 ? size : 64);
    state->modify(sim::StateFile::kEepromAt, 16, [](uint8_t* b) { b[0] ^= 0xFF; });
    if (!(flags & 2) && state->error().empty() && state->readU32(sim::StateFile::kMagicAt) != sim::StateFile::kMagic)
        std::abort();  // an opened file always carries the layout
    state.reset();
    std::filesystem::remove_all(dir);
    return 0;
}
