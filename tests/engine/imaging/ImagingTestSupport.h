#pragma once
// What the imaging and writer tests share: a scratch folder, pictures with
// known pixels, the outside decoders (netpbm, libjpeg-turbo's tools,
// pngcheck) and a reader of the PNM files they print.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace imgtest {

// A private folder, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string base = (std::filesystem::temp_directory_path() / "trv-img-XXXXXX").string();
        if (!mkdtemp(base.data()))
            std::abort();
        path_ = base;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

struct ToolResult {
    int status = -1;
    std::string out;
};

// Runs a command line built by the test from fixed words and scratch paths
// (mkdtemp names: letters, digits, "/", "-", "."), capturing its standard output.
inline ToolResult RunTool(const std::string& command)
{
    ToolResult result;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            result.out.append(buffer, n);
        const int status = pclose(p);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

inline bool ToolInstalled(const std::string& tool)
{
    return access(("/usr/bin/" + tool).c_str(), X_OK) == 0;
}

// A PNM image as the outside tools print it: samples as numbers, R, G, B
// (or one grey sample) per pixel, rows top first.
struct Pnm {
    int width = 0;
    int height = 0;
    int maxValue = 0;
    int channels = 0;
    std::vector<uint16_t> samples;
};

// Parses binary PPM (P6) and PGM (P5) text; channels 0 when it is neither.
inline Pnm ParsePnm(const std::string& text)
{
    Pnm pnm;
    if (text.size() < 2 || text[0] != 'P' || (text[1] != '6' && text[1] != '5'))
        return pnm;
    std::size_t pos = 2;
    auto number = [&] {
        while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == '#')) {
            if (text[pos] == '#')
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        int value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
            value = value * 10 + (text[pos++] - '0');
        return value;
    };
    pnm.width = number();
    pnm.height = number();
    pnm.maxValue = number();
    ++pos;
    pnm.channels = text[1] == '6' ? 3 : 1;
    const std::size_t count = static_cast<std::size_t>(pnm.width) * pnm.height * pnm.channels;
    const int bytes = pnm.maxValue > 255 ? 2 : 1;
    if (text.size() < pos + count * bytes) {
        pnm.channels = 0;
        return pnm;
    }
    pnm.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(text.data() + pos + i * bytes);
        pnm.samples[i] = bytes == 2 ? static_cast<uint16_t>(p[0] << 8 | p[1]) : p[0];
    }
    return pnm;
}

// Samples of a pixel buffer: one byte each, or 16-bit little-endian words.
inline std::vector<uint16_t> Samples(const std::vector<uint8_t>& pixels, bool deep)
{
    std::vector<uint16_t> samples;
    if (!deep)
        return std::vector<uint16_t>(pixels.begin(), pixels.end());
    for (std::size_t i = 0; i + 1 < pixels.size(); i += 2)
        samples.push_back(static_cast<uint16_t>(pixels[i] | pixels[i + 1] << 8));
    return samples;
}

// A picture whose components all differ and cover the whole range; 16-bit
// components use both bytes.
inline std::vector<uint8_t> Busy(int width, int height, bool deep)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 3 * (deep ? 2 : 1));
    uint32_t state = 0x12345678u + static_cast<uint32_t>(width * 31 + height);
    for (uint8_t& b : pixels) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return pixels;
}

// Smooth ramps (what a lossy coder keeps well): three 8-bit components per pixel.
inline std::vector<uint8_t> Smooth(int width, int height)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(16 + 200 * x / std::max(1, width - 1)));
            pixels.push_back(static_cast<uint8_t>(16 + 200 * y / std::max(1, height - 1)));
            pixels.push_back(static_cast<uint8_t>(128 + 60 * std::sin(x / 90.0) * std::cos(y / 70.0)));
        }
    return pixels;
}

inline double Psnr(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace imgtest
