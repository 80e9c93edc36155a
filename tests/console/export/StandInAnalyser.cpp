// A stand-in for the outside analyser: it opens the export block by its name
// with the size from its command line, checks the header and the eight
// frames against the model's picture, and then, as its mode says, sets the
// header's finished bit, exits, or holds the block. It reports through files
// in QRV_STANDIN_DIR: "args" (its command line) and "report" (one line per
// finding), and waits for the file "release" before it lets go of a block.
//
//   QRV_STANDIN_MODE   done (set bit 0, then hold until released), exit, hold
//   QRV_STANDIN_EXIT   the exit code (default 0)
//   QRV_STANDIN_SOURCE the model source's settings (motion 0, so every frame
//                      is the frame-0 picture); without it no frame is checked
//   --leftover SIZE    instead: create the block at SIZE bytes filled with
//                      0xA5, hold it until released, then check it is untouched
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/source/SourceConfig.h"
#include "sim/source/TestPatternGen.h"

namespace {

constexpr char kName[] = "/TRV_QRV_ShareBuffer";

std::string Env(const char* name, const char* fallback = "")
{
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

std::string g_dir;

void Report(const std::string& line)
{
    std::ofstream(g_dir + "/report", std::ios::app) << line << "\n";
}

int Fail(const std::string& why)
{
    Report("FAIL " + why);
    return 2;
}

// Waits for the test's release file; a test that never writes it must not
// leave the stand-in behind for long.
void WaitForRelease()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    struct stat st {};
    while (stat((g_dir + "/release").c_str(), &st) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The model's frame-0 picture as the block must carry it: 8-bit components,
// RGB or Cr Y Cb per pixel, packed Cb Y Cr Y for 4:2:2.
std::vector<uint8_t> ExpectedFrame(const sim::VideoSettings& v)
{
    std::vector<uint8_t> c8;
    for (uint32_t y = 0; y < v.mode.vActive; ++y)
        for (uint32_t x = 0; x < v.mode.hActive; ++x) {
            const sim::Pixel12 p = sim::TopAligned(sim::SourcePixel(v, 0, x, y), v.depth);
            for (int k = 0; k < 3; ++k)
                c8.push_back(static_cast<uint8_t>(p.c[k] >> 4));
        }
    if (v.color != sim::ColorFormat::YCbCr422)
        return c8;
    std::vector<uint8_t> uyvy;
    for (size_t i = 0; i + 5 < c8.size(); i += 6)
        uyvy.insert(uyvy.end(), {c8[i + 2], c8[i + 1], c8[i], c8[i + 4]});
    return uyvy;
}

int Leftover(uint64_t size)
{
    shm_unlink(kName);
    const int fd = shm_open(kName, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        return Fail("leftover not created");
    auto* view = static_cast<uint8_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    if (view == MAP_FAILED)
        return Fail("leftover not mapped");
    std::memset(view, 0xA5, size);
    Report("ready");
    WaitForRelease();
    for (uint64_t i = 0; i < size; ++i)
        if (view[i] != 0xA5)
            return Fail("leftover changed at " + std::to_string(i));
    Report("leftover intact");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    g_dir = Env("QRV_STANDIN_DIR", ".");
    {
        std::ofstream args(g_dir + "/args");
        for (int i = 1; i < argc; ++i)
            args << argv[i] << "\n";
    }
    if (argc == 3 && std::string(argv[1]) == "--leftover")
        return Leftover(std::strtoull(argv[2], nullptr, 10));
    if (argc != 3 || std::string(argv[1]) != "-s" || argv[2][0] != '$')
        return Fail("bad command line");
    const uint64_t size = std::strtoull(argv[2] + 1, nullptr, 16);
    Report("pid " + std::to_string(getpid()));

    const int fd = shm_open(kName, O_RDWR, 0);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        return Fail("block not found");
    if (static_cast<uint64_t>(st.st_size) != size)
        return Fail("block is " + std::to_string(st.st_size) + " bytes, not " + std::to_string(size));
    auto* block = static_cast<uint8_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    if (block == MAP_FAILED)
        return Fail("block not mapped");

    const uint16_t w = U16(block + 2), h = U16(block + 4), flags = U16(block + 8);
    Report("header " + std::to_string(U16(block)) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
           std::to_string(U16(block + 6)) + " " + std::to_string(flags));
    if (const std::string source = Env("QRV_STANDIN_SOURCE"); !source.empty()) {
        const sim::VideoSettings v =
            sim::ParseSourceSettings(nlohmann::json::parse(source), "hdmi", sim::CardModel::HdmiDvi, "hdmi", "").video;
        const std::vector<uint8_t> frame = ExpectedFrame(v);
        if (10 + 8 * frame.size() != size)
            return Fail("block size does not fit the source");
        int good = 0;
        for (int k = 0; k < 8; ++k)
            good += std::memcmp(block + 10 + k * frame.size(), frame.data(), frame.size()) == 0;
        Report("frames matching " + std::to_string(good));
    }

    const std::string mode = Env("QRV_STANDIN_MODE", "exit");
    if (mode == "done") {
        std::atomic_ref<uint8_t>(block[8]).fetch_or(1);
        Report("finished");
        WaitForRelease();
    } else if (mode == "hold") {
        WaitForRelease();
    }
    return std::atoi(Env("QRV_STANDIN_EXIT", "0").c_str());
}
