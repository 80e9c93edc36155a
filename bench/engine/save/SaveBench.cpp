// Record writers at 1080p: frames per second per format code into a tmpfs
// folder, and "ratio": the writer's speed over that of a plain write of the
// same pixel bytes to the same folder, the two in turns in each round (goals:
// RAW, PPM 24 and YUV 0.8; PPM 48, BMP and IYU 0.5; JPEG 0.3; ASC 0.05; PNG
// listed without one).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/records/RecordFormat.h"
#include "engine/save/ImageWriters.h"
#include "bench/support/Ratio.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A folder in memory, so the disk does not set the pace.
class BenchDir {
public:
    BenchDir()
    {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string name = (base / "trv-save-bench-XXXXXX").string();
        if (!mkdtemp(name.data()))
            std::abort();
        path_ = name;
    }
    ~BenchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A picture like a display test pattern as a digital link delivers it: ramps
// and bars, no noise.
std::vector<uint8_t> Picture(bool deep)
{
    std::vector<uint8_t> px(static_cast<std::size_t>(kWidth) * kHeight * 3 * (deep ? 2 : 1));
    std::size_t i = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = (x * 255.0 / kWidth) * (c == 0) + (y * 255.0 / kHeight) * (c == 1) +
                                 ((x / 240) % 2 ? 200.0 : 40.0) * (c == 2);
                const auto value = static_cast<uint16_t>(std::min(255.0, v) * (deep ? 257 : 1));
                px[i++] = static_cast<uint8_t>(value);
                if (deep)
                    px[i++] = static_cast<uint8_t>(value >> 8);
            }
    return px;
}

double GoalOf(int32_t code)
{
    switch (code) {
        case trv::RECORD_FORMAT_RAW24:
        case trv::RECORD_FORMAT_RAW48:
        case trv::RECORD_FORMAT_PPM24:
        case trv::RECORD_FORMAT_YUV:
            return 0.8;
        case trv::RECORD_FORMAT_PPM48:
        case trv::RECORD_FORMAT_BMP24:
        case trv::RECORD_FORMAT_IYU:
            return 0.5;
        case trv::RECORD_FORMAT_JPG24:
        case trv::RECORD_FORMAT_JPG_YCBCR:
            return 0.3;
        case trv::RECORD_FORMAT_ASC24:
        case trv::RECORD_FORMAT_ASC48:
            return 0.05;
        default:
            return 0;
    }
}

bool PlainWrite(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

void BM_SaveFrame(benchmark::State& state)
{
    const auto code = static_cast<int32_t>(state.range(0));
    const trv::RecordFormatInfo format = *trv::FindRecordFormat(code);
    const std::vector<uint8_t> pixels = Picture(format.deep);
    BenchDir dir;
    trv::ImageWriters writers;
    writers.jpegQualityCallback = [] { return 95; };
    writers.pngLevelCallback = [] { return 9; };
    const uint8_t colorSpace = format.ycbcr ? 1 : 0;
    const std::string name = dir.File("frame");

    PlainWrite(dir.File("plain"), pixels);
    bool failed = false;
    double writerSeconds = 0;
    benchsupport::MeasureRatio(
        state, [&] { PlainWrite(dir.File("plain"), pixels); },
        [&] {
            const auto start = Clock::now();
            failed |= !writers.WriteFormat(code, name, colorSpace, pixels.data(), pixels.data(), kWidth, kHeight);
            writerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (failed)
                state.SkipWithError("the writer failed");
        },
        GoalOf(code));
    if (failed)
        return;
    state.SetLabel(std::string(format.name));
    const auto rounds = state.counters["rounds"].value;
    state.counters["frames_per_s"] = writerSeconds > 0 ? rounds / writerSeconds : 0;
}
BENCHMARK(BM_SaveFrame)->DenseRange(0, 12)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
