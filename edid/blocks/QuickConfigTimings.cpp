#include "edid/blocks/QuickConfigTimings.h"

#include <cmath>

namespace {

// One timing: clock in kHz, horizontal and vertical (per field for
// interlaced formats) active, front porch, sync and back porch, the sync
// polarities, interlace and borders.
struct TimingRow {
    const char* Name;
    uint32_t ClockKHz;
    uint16_t HActive, HFront, HSync, HBack;
    uint16_t VActive, VFront, VSync, VBack;
    bool HPositive, VPositive, Interlaced;
    uint8_t HBorder, VBorder;
};

// A reduced-blanking timing computed by the CVT formula: 160 pixels of
// horizontal blanking (48 front, 32 sync), at least 460 us of vertical
// blanking with a front porch of 3 lines, the clock in steps of 0.25 MHz.
struct CvtRbRow {
    const char* Name;
    uint16_t HActive, VActive, Refresh, VSync;
};

// Rows given byte for byte.
struct ImageRow {
    const char* Name;
    std::array<uint8_t, 18> Image;
};

enum class Kind { Timing, CvtRb, Image };
struct Row {
    Kind K;
    int Index;
};

std::array<uint8_t, 18> DtdImage(const TimingRow& t)
{
    const unsigned clock = t.ClockKHz / 10;
    const unsigned hBlank = t.HFront + t.HSync + t.HBack + 2u * t.HBorder;
    const unsigned vBlank = t.VFront + t.VSync + t.VBack + 2u * t.VBorder;
    std::array<uint8_t, 18> d{};
    d[0] = static_cast<uint8_t>(clock & 0xFF);
    d[1] = static_cast<uint8_t>(clock >> 8);
    d[2] = static_cast<uint8_t>(t.HActive & 0xFF);
    d[3] = static_cast<uint8_t>(hBlank & 0xFF);
    d[4] = static_cast<uint8_t>(((t.HActive >> 8) << 4) | (hBlank >> 8));
    d[5] = static_cast<uint8_t>(t.VActive & 0xFF);
    d[6] = static_cast<uint8_t>(vBlank & 0xFF);
    d[7] = static_cast<uint8_t>(((t.VActive >> 8) << 4) | (vBlank >> 8));
    d[8] = static_cast<uint8_t>(t.HFront & 0xFF);
    d[9] = static_cast<uint8_t>(t.HSync & 0xFF);
    d[10] = static_cast<uint8_t>(((t.VFront & 0x0F) << 4) | (t.VSync & 0x0F));
    d[11] =
        static_cast<uint8_t>(((t.HFront >> 8) << 6) | ((t.HSync >> 8) << 4) | ((t.VFront >> 4) << 2) | (t.VSync >> 4));
    d[15] = t.HBorder;
    d[16] = t.VBorder;
    d[17] =
        static_cast<uint8_t>((t.Interlaced ? 0x80 : 0) | 0x18 | (t.VPositive ? 0x04 : 0) | (t.HPositive ? 0x02 : 0));
    return d;
}

TimingRow CvtReducedBlanking(const CvtRbRow& r)
{
    const double minVBlankUs = 460.0;
    const double hPeriodUs = (1000000.0 / r.Refresh - minVBlankUs) / r.VActive;
    unsigned vbi = static_cast<unsigned>(std::floor(minVBlankUs / hPeriodUs)) + 1;
    const unsigned minVbi = 3u + r.VSync + 6u;
    if (vbi < minVbi)
        vbi = minVbi;
    const unsigned hTotal = r.HActive + 160u;
    const double mhz = r.Refresh * double(vbi + r.VActive) * hTotal / 1000000.0;
    const uint32_t khz = static_cast<uint32_t>(std::floor(mhz / 0.25)) * 250u;
    return TimingRow{r.Name, khz,       r.HActive, 48,      32,
                     80,     r.VActive, 3,         r.VSync, static_cast<uint16_t>(vbi - 3u - r.VSync),
                     true,   false,     false,     0,       0};
}

// --- VESA ---------------------------------------------------------------------

constexpr TimingRow kVesaTimings[] = {
    {"640x400 85Hz", 31500, 640, 32, 64, 96, 400, 1, 3, 41, false, true, false, 0, 0},
    {"720x400 85Hz", 35500, 720, 36, 72, 108, 400, 1, 3, 42, false, true, false, 0, 0},
    {"640x480 72Hz", 31500, 640, 16, 40, 120, 480, 1, 3, 20, false, false, false, 8, 8},
    {"640x480 75Hz", 31500, 640, 16, 64, 120, 480, 1, 3, 16, false, false, false, 0, 0},
    {"640x480 85Hz", 36000, 640, 56, 56, 80, 480, 1, 3, 25, false, false, false, 0, 0},
    {"800x600 56Hz", 36000, 800, 24, 72, 128, 600, 1, 2, 22, true, true, false, 0, 0},
    {"800x600 60Hz", 40000, 800, 40, 128, 88, 600, 1, 4, 23, true, true, false, 0, 0},
    {"800x600 72Hz", 50000, 800, 56, 120, 64, 600, 37, 6, 23, true, true, false, 0, 0},
    {"800x600 75Hz", 49500, 800, 16, 80, 160, 600, 1, 3, 21, true, true, false, 0, 0},
    {"800x600 85Hz", 56250, 800, 32, 64, 152, 600, 1, 3, 27, true, true, false, 0, 0},
    {"848x480 60Hz", 33750, 848, 16, 112, 112, 480, 6, 8, 23, true, true, false, 0, 0},
    {"1024x768 60Hz", 65000, 1024, 24, 136, 160, 768, 3, 6, 29, false, false, false, 0, 0},
    {"1024x768 70Hz", 75000, 1024, 24, 136, 144, 768, 3, 6, 29, false, false, false, 0, 0},
    {"1024x768 75Hz", 78750, 1024, 16, 96, 176, 768, 1, 3, 28, true, true, false, 0, 0},
    {"1024x768 85Hz", 94500, 1024, 48, 96, 208, 768, 1, 3, 36, true, true, false, 0, 0},
    {"1152x864 75Hz", 108000, 1152, 64, 128, 256, 864, 1, 3, 32, true, true, false, 0, 0},
    {"1280x720 60Hz", 74250, 1280, 110, 40, 220, 720, 5, 5, 20, true, true, false, 0, 0},
    {"1280x768 60Hz", 79500, 1280, 64, 128, 192, 768, 3, 7, 20, false, true, false, 0, 0},
    {"1280x768 75Hz", 102250, 1280, 80, 128, 208, 768, 3, 7, 27, false, true, false, 0, 0},
    {"1280x768 85Hz", 117500, 1280, 80, 136, 216, 768, 3, 7, 31, false, true, false, 0, 0},
    {"1280x800 60Hz", 83500, 1280, 72, 128, 200, 800, 3, 6, 22, false, true, false, 0, 0},
    {"1280x800 75Hz", 106500, 1280, 80, 128, 208, 800, 3, 6, 29, false, true, false, 0, 0},
    {"1280x800 85Hz", 122500, 1280, 80, 136, 216, 800, 3, 6, 34, false, true, false, 0, 0},
    {"1280x960 60Hz", 108000, 1280, 96, 112, 312, 960, 1, 3, 36, true, true, false, 0, 0},
    {"1280x960 85Hz", 148500, 1280, 64, 160, 224, 960, 1, 3, 47, true, true, false, 0, 0},
    {"1280x1024 60Hz", 108000, 1280, 48, 112, 248, 1024, 1, 3, 38, true, true, false, 0, 0},
    {"1280x1024 75Hz", 135000, 1280, 16, 144, 248, 1024, 1, 3, 38, true, true, false, 0, 0},
    {"1280x1024 85Hz", 157500, 1280, 64, 160, 224, 1024, 1, 3, 44, true, true, false, 0, 0},
    {"1360x768 60Hz", 85500, 1360, 64, 112, 256, 768, 3, 6, 18, true, true, false, 0, 0},
    {"1366x768 60Hz", 85500, 1366, 70, 143, 213, 768, 3, 3, 24, true, true, false, 0, 0},
    {"1366x768 60Hz", 72000, 1366, 14, 56, 64, 768, 1, 3, 28, true, true, false, 0, 0},
    {"1400x1050 60Hz", 121750, 1400, 88, 144, 232, 1050, 3, 4, 32, false, true, false, 0, 0},
    {"1400x1050 75Hz", 156000, 1400, 104, 144, 248, 1050, 3, 4, 42, false, true, false, 0, 0},
    {"1400x1050 85Hz", 179500, 1400, 104, 152, 256, 1050, 3, 4, 48, false, true, false, 0, 0},
    {"1440x900 60Hz", 106500, 1440, 80, 152, 232, 900, 3, 6, 25, false, true, false, 0, 0},
    {"1440x900 75Hz", 136750, 1440, 96, 152, 248, 900, 3, 6, 33, false, true, false, 0, 0},
    {"1440x900 85Hz", 157000, 1440, 104, 152, 256, 900, 3, 6, 39, false, true, false, 0, 0},
    {"1600x900 60Hz", 108000, 1600, 24, 80, 96, 900, 1, 3, 96, true, true, false, 0, 0},
    {"1600x1200 60Hz", 162000, 1600, 64, 192, 304, 1200, 1, 3, 46, true, true, false, 0, 0},
    {"1600x1200 65Hz", 175500, 1600, 64, 192, 304, 1200, 1, 3, 46, true, true, false, 0, 0},
    {"1600x1200 70Hz", 189000, 1600, 64, 192, 304, 1200, 1, 3, 46, true, true, false, 0, 0},
    {"1600x1200 75Hz", 202500, 1600, 64, 192, 304, 1200, 1, 3, 46, true, true, false, 0, 0},
    {"1600x1200 85Hz", 229500, 1600, 64, 192, 304, 1200, 1, 3, 46, true, true, false, 0, 0},
    {"1680x1050 60Hz", 146250, 1680, 104, 176, 280, 1050, 3, 6, 30, false, true, false, 0, 0},
    {"1680x1050 75Hz", 187000, 1680, 120, 176, 296, 1050, 3, 6, 40, false, true, false, 0, 0},
    {"1680x1050 85Hz", 214750, 1680, 128, 176, 304, 1050, 3, 6, 46, false, true, false, 0, 0},
    {"1792x1344 60Hz", 204750, 1792, 128, 200, 328, 1344, 1, 3, 46, false, true, false, 0, 0},
    {"1792x1344 75Hz", 261000, 1792, 96, 216, 352, 1344, 1, 3, 69, false, true, false, 0, 0},
    {"1856x1392 60Hz", 218250, 1856, 96, 224, 352, 1392, 1, 3, 43, false, true, false, 0, 0},
    {"1856x1392 75Hz", 288000, 1856, 128, 224, 352, 1392, 1, 3, 104, false, true, false, 0, 0},
    {"1920x1200 60Hz", 193250, 1920, 136, 200, 336, 1200, 3, 6, 36, false, true, false, 0, 0},
    {"1920x1200 75Hz", 245250, 1920, 136, 208, 344, 1200, 3, 6, 46, false, true, false, 0, 0},
    {"1920x1200 85Hz", 281250, 1920, 144, 208, 352, 1200, 3, 6, 53, false, true, false, 0, 0},
    {"1920x1440 60Hz", 234000, 1920, 128, 208, 344, 1440, 1, 3, 56, false, true, false, 0, 0},
    {"1920x1440 75Hz", 297000, 1920, 144, 224, 352, 1440, 1, 3, 56, false, true, false, 0, 0},
    {"2048x1152 60Hz", 162000, 2048, 26, 80, 96, 1152, 1, 3, 44, true, true, false, 0, 0},
    {"2560x1600 60Hz", 348500, 2560, 192, 280, 472, 1600, 3, 6, 49, false, true, false, 0, 0},
    {"2560x1600 75Hz", 443250, 2560, 208, 280, 488, 1600, 3, 6, 63, false, true, false, 0, 0},
    {"2560x1600 85Hz", 505250, 2560, 208, 280, 488, 1600, 3, 6, 73, false, true, false, 0, 0},
};

constexpr CvtRbRow kVesaCvtRb[] = {
    {"800x600 120Hz CVT RB", 800, 600, 120, 4},     {"1024x768 120Hz CVT RB", 1024, 768, 120, 4},
    {"1280x768 60Hz CVT RB", 1280, 768, 60, 7},     {"1280x768 120Hz CVT RB", 1280, 768, 120, 7},
    {"1280x800 60Hz CVT RB", 1280, 800, 60, 6},     {"1280x800 120Hz CVT RB", 1280, 800, 120, 6},
    {"1280x960 120Hz CVT RB", 1280, 960, 120, 4},   {"1280x1024 120Hz CVT RB", 1280, 1024, 120, 7},
    {"1360x768 120Hz CVT RB", 1360, 768, 120, 5},   {"1400x1050 60Hz CVT RB", 1400, 1050, 60, 4},
    {"1400x1050 120Hz CVT RB", 1400, 1050, 120, 4}, {"1440x900 60Hz CVT RB", 1440, 900, 60, 6},
    {"1440x900 120Hz CVT RB", 1440, 900, 120, 6},   {"1600x1200 120Hz CVT RB", 1600, 1200, 120, 4},
    {"1680x1050 60Hz CVT RB", 1680, 1050, 60, 6},   {"1680x1050 120Hz CVT RB", 1680, 1050, 120, 6},
    {"1792x1344 120Hz CVT RB", 1792, 1344, 120, 4}, {"1856x1392 120Hz CVT RB", 1856, 1392, 120, 4},
    {"1920x1200 60Hz CVT RB", 1920, 1200, 60, 6},   {"1920x1200 120Hz CVT RB", 1920, 1200, 120, 6},
    {"1920x1440 120Hz CVT RB", 1920, 1440, 120, 4}, {"2560x1600 60Hz CVT RB", 2560, 1600, 60, 6},
};

const ImageRow kVesaImages[] = {
    {"640x350 85Hz", {0x4E, 0x0C, 0x80, 0xC0, 0x20, 0x5E, 0x5F, 0x10, 0x20, 0x40, 0x03, 0x08, 0, 0, 0, 0, 0, 0x1A}},
    {"640x480 60Hz", {0xD5, 0x09, 0x80, 0xA0, 0x20, 0xE0, 0x2D, 0x10, 0x08, 0x70, 0x22, 0x01, 0, 0, 0, 8, 8, 0x18}},
    {"1024x768 43Hz LACED",
     {0x8A, 0x11, 0x00, 0xF0, 0x40, 0x00, 0x31, 0x30, 0x08, 0xB0, 0x0D, 0x01, 0, 0, 0, 0, 0, 0x9E}},
    {"1920x1080 60Hz", {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0, 0, 0, 0, 0, 0x1E}},
    {"2560x1600 120Hz CVT RB",
     {0xEB, 0xD7, 0x00, 0xA0, 0xA0, 0x40, 0x5E, 0x60, 0x30, 0x20, 0x36, 0x00, 0, 0, 0, 0, 0, 0x1A}},
};

// Menu order: T = kVesaTimings, R = kVesaCvtRb, I = kVesaImages.
constexpr Row kVesaOrder[86] = {
    {Kind::Image, 0},   {Kind::Timing, 0},  {Kind::Timing, 1},  {Kind::Image, 1},   {Kind::Timing, 2},
    {Kind::Timing, 3},  {Kind::Timing, 4},  {Kind::Timing, 5},  {Kind::Timing, 6},  {Kind::Timing, 7},
    {Kind::Timing, 8},  {Kind::Timing, 9},  {Kind::CvtRb, 0},   {Kind::Timing, 10}, {Kind::Image, 2},
    {Kind::Timing, 11}, {Kind::Timing, 12}, {Kind::Timing, 13}, {Kind::Timing, 14}, {Kind::CvtRb, 1},
    {Kind::Timing, 15}, {Kind::Timing, 16}, {Kind::CvtRb, 2},   {Kind::Timing, 17}, {Kind::Timing, 18},
    {Kind::Timing, 19}, {Kind::CvtRb, 3},   {Kind::CvtRb, 4},   {Kind::Timing, 20}, {Kind::Timing, 21},
    {Kind::Timing, 22}, {Kind::CvtRb, 5},   {Kind::Timing, 23}, {Kind::Timing, 24}, {Kind::CvtRb, 6},
    {Kind::Timing, 25}, {Kind::Timing, 26}, {Kind::Timing, 27}, {Kind::CvtRb, 7},   {Kind::Timing, 28},
    {Kind::CvtRb, 8},   {Kind::Timing, 29}, {Kind::Timing, 30}, {Kind::CvtRb, 9},   {Kind::Timing, 31},
    {Kind::Timing, 32}, {Kind::Timing, 33}, {Kind::CvtRb, 10},  {Kind::CvtRb, 11},  {Kind::Timing, 34},
    {Kind::Timing, 35}, {Kind::Timing, 36}, {Kind::CvtRb, 12},  {Kind::Timing, 37}, {Kind::Timing, 38},
    {Kind::Timing, 39}, {Kind::Timing, 40}, {Kind::Timing, 41}, {Kind::Timing, 42}, {Kind::CvtRb, 13},
    {Kind::CvtRb, 14},  {Kind::Timing, 43}, {Kind::Timing, 44}, {Kind::Timing, 45}, {Kind::CvtRb, 15},
    {Kind::Timing, 46}, {Kind::Timing, 47}, {Kind::CvtRb, 16},  {Kind::Timing, 48}, {Kind::Timing, 49},
    {Kind::CvtRb, 17},  {Kind::Image, 3},   {Kind::CvtRb, 18},  {Kind::Timing, 50}, {Kind::Timing, 51},
    {Kind::Timing, 52}, {Kind::CvtRb, 19},  {Kind::Timing, 53}, {Kind::Timing, 54}, {Kind::CvtRb, 20},
    {Kind::Timing, 55}, {Kind::CvtRb, 21},  {Kind::Timing, 56}, {Kind::Timing, 57}, {Kind::Timing, 58},
    {Kind::Image, 4},
};

// --- CEA ----------------------------------------------------------------------

constexpr TimingRow kCeaTimings[] = {
    {"720X480P 59.94HZ/60HZ", 27000, 720, 16, 62, 60, 480, 9, 6, 30, false, false, false, 0, 0},
    {"720X480P 119.88/120HZ", 54000, 720, 16, 62, 60, 480, 9, 6, 30, false, false, false, 0, 0},
    {"720X480P 239.76/240HZ", 108000, 720, 16, 62, 60, 480, 9, 6, 30, false, false, false, 0, 0},
    {"720X576P 200HZ", 108000, 720, 12, 64, 68, 576, 5, 5, 39, false, false, false, 0, 0},
    {"720X576P 50HZ", 27000, 720, 12, 64, 68, 576, 5, 5, 39, false, false, false, 0, 0},
    {"720X576P 100HZ", 54000, 720, 12, 64, 68, 576, 5, 5, 39, false, false, false, 0, 0},
    {"1280X720P 50HZ", 74250, 1280, 440, 40, 220, 720, 5, 5, 20, true, true, false, 0, 0},
    {"1280X720P 59.94HZ/60HZ", 74250, 1280, 110, 40, 220, 720, 5, 5, 20, true, true, false, 0, 0},
    {"1280X720P 100HZ", 148500, 1280, 440, 40, 220, 720, 5, 5, 20, true, true, false, 0, 0},
    {"1280X720P 119.88/120HZ", 148500, 1280, 110, 40, 220, 720, 5, 5, 20, true, true, false, 0, 0},
    {"720(1440)X288P 50HZ A", 27000, 1440, 24, 126, 138, 288, 2, 3, 19, false, false, false, 0, 0},
    {"720(1440)X288P 50HZ B", 27000, 1440, 24, 126, 138, 288, 3, 3, 19, false, false, false, 0, 0},
    {"720(1440)X288P 50HZ C", 27000, 1440, 24, 126, 138, 288, 4, 3, 19, false, false, false, 0, 0},
    {"720(1440)X480I 59.94HZ/60HZ", 27000, 1440, 38, 124, 114, 240, 4, 3, 15, false, false, true, 0, 0},
    {"1440X480P 59.94HZ/60HZ", 54000, 1440, 32, 124, 120, 480, 9, 6, 30, false, false, false, 0, 0},
    {"720(1440)X480I 119.88/120HZ ", 54000, 1440, 38, 124, 114, 240, 4, 3, 15, false, false, true, 0, 0},
    {"720(1440)X480I 239.76/240HZ ", 108000, 1440, 38, 124, 114, 240, 4, 3, 15, false, false, true, 0, 0},
    {"720(1440)X576I 50HZ", 27000, 1440, 24, 126, 138, 288, 2, 3, 19, false, false, true, 0, 0},
    {"1440X576P 50HZ", 54000, 1440, 24, 128, 136, 576, 5, 5, 39, false, false, false, 0, 0},
    {"720(1440)X576I 100HZ A", 54000, 1440, 24, 126, 138, 288, 2, 3, 19, false, false, true, 0, 0},
    {"720(1440)X576I 200HZ A", 108000, 1440, 24, 126, 138, 288, 2, 3, 19, false, false, true, 0, 0},
    {"1920X1080P 23.97HZ/24HZ", 74250, 1920, 638, 44, 148, 1080, 4, 5, 36, true, true, false, 0, 0},
    {"1920X1080P 25HZ", 74250, 1920, 528, 44, 148, 1080, 4, 5, 36, true, true, false, 0, 0},
    {"1920X1080P 29.97HZ/30HZ", 74250, 1920, 88, 44, 148, 1080, 4, 5, 36, true, true, false, 0, 0},
    {"1920X1080I 50HZ", 74250, 1920, 528, 44, 148, 540, 2, 5, 15, true, true, true, 0, 0},
    {"1920X1080P 50HZ", 148500, 1920, 528, 44, 148, 1080, 4, 5, 36, true, true, false, 0, 0},
    {"1920X1080I 59.94HZ/60HZ", 74250, 1920, 88, 44, 148, 540, 2, 5, 15, true, true, true, 0, 0},
    {"1920X1080P 59.94HZ/60HZ", 148500, 1920, 88, 44, 148, 1080, 4, 5, 36, true, true, false, 0, 0},
    {"1920X1080I 100HZ", 148500, 1920, 528, 44, 148, 540, 2, 5, 15, true, true, true, 0, 0},
    {"1920X1080P 100HZ", 297000, 1920, 528, 44, 148, 1080, 4, 5, 36, true, true, false, 0, 0},
    {"1920X1080I 119.88/120HZ", 148500, 1920, 88, 44, 148, 540, 2, 5, 15, true, true, true, 0, 0},
    {"1920X1080P 119.88/120HZ", 297000, 1920, 88, 44, 148, 1080, 4, 5, 36, true, true, false, 0, 0},
    {"2880X240P 59.94HZ/60HZ A", 54000, 2880, 76, 248, 228, 240, 4, 3, 15, false, false, false, 0, 0},
    {"2880X240P 59.94HZ/60HZ B", 54000, 2880, 76, 248, 228, 240, 5, 3, 15, false, false, false, 0, 0},
    {"2880X288P 50HZ A", 54000, 2880, 48, 252, 276, 288, 2, 3, 19, false, false, false, 0, 0},
    {"2880X288P 50HZ B", 54000, 2880, 48, 252, 276, 288, 3, 3, 19, false, false, false, 0, 0},
    {"2880X288P 50HZ C", 54000, 2880, 48, 252, 276, 288, 4, 3, 19, false, false, false, 0, 0},
    {"2880X480I 59.94HZ/60HZ", 54000, 2880, 76, 248, 228, 240, 4, 3, 15, false, false, true, 0, 0},
    {"2880X480P 59.94HZ/60HZ", 108000, 2880, 64, 248, 240, 480, 9, 6, 30, false, false, false, 0, 0},
    {"2880X576I 50HZ", 54000, 2880, 48, 252, 276, 288, 2, 3, 19, false, false, true, 0, 0},
    {"2880X576P 50HZ", 108000, 2880, 48, 256, 272, 576, 5, 5, 39, false, false, false, 0, 0},
};

const ImageRow kCeaImages[] = {
    {"640X480P 59.94HZ/60HZ",
     {0xD5, 0x09, 0x80, 0xA0, 0x20, 0xE0, 0x2D, 0x10, 0x10, 0x60, 0xA2, 0x00, 0, 0, 0, 0, 0, 0x18}},
    {"720(1440)X240P 59.94HZ/60HZ ",
     {0x8C, 0x0A, 0xA0, 0x14, 0x51, 0xF0, 0x16, 0x00, 0x26, 0x7C, 0x43, 0x00, 0, 0, 0, 0, 0, 0x18}},
    {"720(1440)X240P 59.94HZ/60HZ ",
     {0x8C, 0x0A, 0xA0, 0x14, 0x51, 0xF0, 0x17, 0x00, 0x26, 0x7C, 0x53, 0x00, 0, 0, 0, 0, 0, 0x18}},
    {"1920X1080I (1250 TOTAL) 50HZ",
     {0x20, 0x1C, 0x80, 0x80, 0x71, 0x1C, 0x55, 0x20, 0x20, 0xA8, 0x75, 0x04, 0, 0, 0, 0, 0, 0x9A}},
};

// Rows that repeat another row's image under their own name.
struct Repeat {
    const char* Name;
    int Timing;
};
constexpr Repeat kCeaRepeats[] = {
    {"720(1440)X480I 119.88/120HZ ", 15},
    {"720(1440)X480I 239.76/240HZ ", 16},
    {"720(1440)X576I 100HZ B", 19},
    {"720(1440)X576I 200HZ B", 20},
};

enum class CeaKind { Timing, Image, Repeat };
struct CeaRow {
    CeaKind K;
    int Index;
};
constexpr CeaRow kCeaOrder[49] = {
    {CeaKind::Image, 0},   {CeaKind::Timing, 0},  {CeaKind::Timing, 1},  {CeaKind::Timing, 2},  {CeaKind::Timing, 3},
    {CeaKind::Timing, 4},  {CeaKind::Timing, 5},  {CeaKind::Timing, 6},  {CeaKind::Timing, 7},  {CeaKind::Timing, 8},
    {CeaKind::Timing, 9},  {CeaKind::Image, 1},   {CeaKind::Image, 2},   {CeaKind::Timing, 10}, {CeaKind::Timing, 11},
    {CeaKind::Timing, 12}, {CeaKind::Timing, 13}, {CeaKind::Timing, 14}, {CeaKind::Timing, 15}, {CeaKind::Repeat, 0},
    {CeaKind::Timing, 16}, {CeaKind::Repeat, 1},  {CeaKind::Timing, 17}, {CeaKind::Timing, 18}, {CeaKind::Timing, 19},
    {CeaKind::Repeat, 2},  {CeaKind::Timing, 20}, {CeaKind::Repeat, 3},  {CeaKind::Timing, 21}, {CeaKind::Timing, 22},
    {CeaKind::Timing, 23}, {CeaKind::Timing, 24}, {CeaKind::Timing, 25}, {CeaKind::Image, 3},   {CeaKind::Timing, 26},
    {CeaKind::Timing, 27}, {CeaKind::Timing, 28}, {CeaKind::Timing, 29}, {CeaKind::Timing, 30}, {CeaKind::Timing, 31},
    {CeaKind::Timing, 32}, {CeaKind::Timing, 33}, {CeaKind::Timing, 34}, {CeaKind::Timing, 35}, {CeaKind::Timing, 36},
    {CeaKind::Timing, 37}, {CeaKind::Timing, 38}, {CeaKind::Timing, 39}, {CeaKind::Timing, 40},
};

std::vector<QuickConfigTiming> BuildVesa()
{
    std::vector<QuickConfigTiming> rows;
    for (const Row& r : kVesaOrder) {
        switch (r.K) {
            case Kind::Timing:
                rows.push_back({kVesaTimings[r.Index].Name, DtdImage(kVesaTimings[r.Index])});
                break;
            case Kind::CvtRb:
                rows.push_back({kVesaCvtRb[r.Index].Name, DtdImage(CvtReducedBlanking(kVesaCvtRb[r.Index]))});
                break;
            case Kind::Image:
                rows.push_back({kVesaImages[r.Index].Name, kVesaImages[r.Index].Image});
                break;
        }
    }
    return rows;
}

std::vector<QuickConfigTiming> BuildCea()
{
    std::vector<QuickConfigTiming> rows;
    for (const CeaRow& r : kCeaOrder) {
        switch (r.K) {
            case CeaKind::Timing:
                rows.push_back({kCeaTimings[r.Index].Name, DtdImage(kCeaTimings[r.Index])});
                break;
            case CeaKind::Image:
                rows.push_back({kCeaImages[r.Index].Name, kCeaImages[r.Index].Image});
                break;
            case CeaKind::Repeat:
                rows.push_back({kCeaRepeats[r.Index].Name, DtdImage(kCeaTimings[kCeaRepeats[r.Index].Timing])});
                break;
        }
    }
    return rows;
}

}  // namespace

const std::vector<QuickConfigTiming>& VesaQuickConfigTimings()
{
    static const std::vector<QuickConfigTiming> rows = BuildVesa();
    return rows;
}

const std::vector<QuickConfigTiming>& CeaQuickConfigTimings()
{
    static const std::vector<QuickConfigTiming> rows = BuildCea();
    return rows;
}
