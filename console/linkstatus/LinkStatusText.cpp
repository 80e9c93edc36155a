#include "console/linkstatus/LinkStatusText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace trv::console {
namespace {

__attribute__((format(printf, 1, 2))) std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

}  // namespace

std::string FormatHex(const uint8_t* bytes, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i)
            text += ' ';
        text += Printf("%.2x", bytes[i]);
    }
    return text;
}

std::string ColorFormatText(int colorFormat)
{
    switch (colorFormat) {
        case 0:
            return "RGB";
        case 1:
            return "YCbCr 4:2:2";
        case 2:
            return "YCbCr 4:4:4";
        default:
            return "???";
    }
}

std::string Format3dText(int format3d)
{
    switch (format3d) {
        case 0:
            return "";
        case 1:
            return " 3D (Frame packing)";
        case 2:
            return " 3D (Top-Bottom)";
        case 3:
            return " 3D (Side-by-Side, Half)";
        case 4:
            return " 3D (Side-by-Side, Full)";
        default:
            return Printf(" 3D (Unknown %i)", format3d);
    }
}

std::string VideoStatusText(const LinkVideoStatus& s)
{
    switch (s.videoValid) {
        case 0:
            return "Video unstable or invalid";
        case 1:
            return Printf("%s%d x %d @ %.1f Hz%s, %s,%d bpc, Pixel clock %.2f MHz%s", s.avMute == 1 ? "[Muted] " : "",
                          s.width, s.height, s.frameRate * 0.1, s.interlaced == 1 ? " Interlaced" : "",
                          ColorFormatText(s.colorFormat).c_str(), s.bitsPerColor, s.pixelClock * 0.001,
                          Format3dText(s.format3d).c_str());
        default:
            return "N/A";
    }
}

char ScanChar(int interlaced)
{
    return interlaced == 1 ? 'i' : interlaced == 0 ? 'p' : ' ';
}

char PolarityChar(int positive)
{
    return positive == 1 ? '+' : positive == 0 ? '-' : ' ';
}

VicTiming MeasuredTiming(const SyncTiming& s)
{
    VicTiming t;
    t.hActive = s.hActive;
    t.vActive = s.vActive;
    t.interlaced = ScanChar(s.interlaced) == 'i' ? 1 : 0;
    t.hTotal = s.hTotal;
    t.vTotal = s.vTotal;
    t.pixelClock = s.pixelClock * 0.000001;
    t.hFrontPorch = s.hFrontPorch;
    t.hSyncWidth = s.hSyncWidth;
    t.hBackPorch = s.hBackPorch;
    t.hSyncPositive = PolarityChar(s.hSyncPositive) == '+' ? 1 : 0;
    t.vFrontPorch = s.vFrontPorch;
    t.vSyncWidth = s.vSyncWidth;
    t.vBackPorch = s.vBackPorch;
    t.vSyncPositive = PolarityChar(s.vSyncPositive) == '+' ? 1 : 0;
    t.frameRate = s.frameRate * 0.001;
    return t;
}

std::string SyncDetailsText(const SyncTiming& s)
{
    return Printf(
        "%s%d x %d%c, %.2f Hz. HS: (%c) %d, HFP: %d, HBP: %d, HTOT: %d, VS: (%c) %d, VFP: %d, VBP: %d, VTOT: %d",
        LookupVic(MeasuredTiming(s)).c_str(), s.hActive, s.vActive, ScanChar(s.interlaced), s.frameRate * 0.001,
        PolarityChar(s.hSyncPositive), s.hSyncWidth, s.hFrontPorch, s.hBackPorch, s.hTotal,
        PolarityChar(s.vSyncPositive), s.vSyncWidth, s.vFrontPorch, s.vBackPorch, s.vTotal);
}

std::string AudioStatusText(bool muted, int sampleRate, int channels, int bits)
{
    return Printf("%s%.1fkHz, %d channels, %d bits", muted ? "[Muted] " : "", sampleRate * 0.001, channels, bits);
}

}  // namespace trv::console
