#include "sim/core/DefaultEdid.h"

#include <cstring>

namespace sim {
namespace {

// 148.5 MHz 1920x1080 at 60 Hz (CEA-861 VIC 16), sync positive.
constexpr uint8_t kDtd1080p[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                   0x2C, 0x45, 0x00, 0x56, 0x50, 0x21, 0x00, 0x00, 0x1E};
// 108 MHz 1280x1024 at 60 Hz (VESA DMT), sync positive.
constexpr uint8_t kDtd1280x1024[18] = {0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 0x30,
                                       0x70, 0x13, 0x00, 0x2C, 0xE1, 0x10, 0x00, 0x00, 0x1E};

void PutText(uint8_t* d, uint8_t tag, const char* text)
{
    std::memset(d, 0, 18);
    d[3] = tag;
    size_t n = std::strlen(text);
    if (n > 13)
        n = 13;
    std::memcpy(d + 5, text, n);
    if (n < 13) {
        d[5 + n] = 0x0A;
        for (size_t i = n + 1; i < 13; ++i)
            d[5 + i] = 0x20;
    }
}

void PutRangeLimits(uint8_t* d, uint8_t maxClock10MHz, bool gtf)
{
    std::memset(d, 0, 18);
    d[3] = 0xFD;
    d[5] = 24;   // min vertical Hz
    d[6] = 75;   // max vertical Hz
    d[7] = 15;   // min horizontal kHz
    d[8] = 140;  // max horizontal kHz
    d[9] = maxClock10MHz;
    d[10] = gtf ? 0x00 : 0x01;  // default GTF, or range limits only
    d[11] = 0x0A;
    for (int i = 12; i < 18; ++i)
        d[i] = 0x20;
}

std::array<uint8_t, 128> BaseBlock(EdidKind kind, bool withExtension)
{
    std::array<uint8_t, 128> b{};
    static constexpr uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(b.data(), header, 8);
    // Manufacturer "TRV": letters as 5-bit codes, big-endian.
    uint16_t m = static_cast<uint16_t>((('T' - '@') << 10) | (('R' - '@') << 5) | ('V' - '@'));
    b[8] = static_cast<uint8_t>(m >> 8);
    b[9] = static_cast<uint8_t>(m);
    uint16_t product = kind == EdidKind::Hdmi ? 0x0401 : kind == EdidKind::Dvi ? 0x0402 : 0x0403;
    b[10] = static_cast<uint8_t>(product);
    b[11] = static_cast<uint8_t>(product >> 8);
    // The serial number is in a descriptor, so the numeric one stays 0.
    b[16] = 1;   // week
    b[17] = 34;  // 2024
    b[18] = 1;
    // HDMI's vendor-specific block belongs with EDID 1.3.
    bool v14 = kind == EdidKind::DisplayPort;
    b[19] = v14 ? 4 : 3;
    if (kind == EdidKind::Dvi)
        b[20] = 0x81;  // digital, DFP 1.x compatible
    else if (kind == EdidKind::Hdmi)
        b[20] = 0x80;  // digital
    else
        b[20] = 0xA5;                         // digital, 8 bits per colour, DisplayPort
    b[21] = kind == EdidKind::Dvi ? 30 : 60;  // cm, matching the preferred timing's image size
    b[22] = kind == EdidKind::Dvi ? 23 : 34;
    b[23] = 120;   // gamma 2.2
    b[24] = 0x0E;  // RGB 4:4:4 and YCbCr 4:4:4, sRGB, preferred timing is native
    // sRGB chromaticity.
    static constexpr uint8_t chroma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::memcpy(b.data() + 25, chroma, 10);
    b[35] = 0x21;  // 640x480@60, 800x600@60
    b[36] = 0x08;  // 1024x768@60
    b[37] = 0x00;
    // Standard timings: 1280x1024@60, 1920x1080@60, rest unused.
    b[38] = 0x81;
    b[39] = 0x80;
    b[40] = 0xD1;
    b[41] = 0xC0;
    for (int i = 42; i < 54; ++i)
        b[i] = 0x01;
    std::memcpy(b.data() + 54, kind == EdidKind::Dvi ? kDtd1280x1024 : kDtd1080p, 18);
    PutRangeLimits(b.data() + 72, 17, !v14);
    PutText(b.data() + 90, 0xFC, kind == EdidKind::Hdmi ? "TRV HDMI" : kind == EdidKind::Dvi ? "TRV DVI" : "TRV DP");
    PutText(b.data() + 108, 0xFF, "0000001");
    b[126] = withExtension ? 1 : 0;
    FixEdidChecksum(b.data());
    return b;
}

std::array<uint8_t, 128> CeaBlock(bool hdmi)
{
    std::array<uint8_t, 128> e{};
    e[0] = 0x02;
    e[1] = 0x03;
    e[3] = 0xF1;  // underscan, basic audio, YCbCr 4:4:4 and 4:2:2; one native DTD
    std::vector<uint8_t> blocks = {
        0x45, 0x10, 0x04, 0x03, 0x01, 0x05,  // video: VIC 16, 4, 3, 1, 5
        0x23, 0x09, 0x07, 0x07,              // audio: LPCM, 2 channels, 32/44.1/48 kHz, 16/20/24 bit
        0x83, 0x01, 0x00, 0x00,              // speaker allocation: FL/FR
        0xE2, 0x00, 0xCA,                    // video capability: quantization selectable, underscanned
    };
    if (hdmi) {
        // Vendor-specific: IEEE OUI 00-0C-03, physical address 1.0.0.0.
        static constexpr uint8_t vsdb[] = {0x65, 0x03, 0x0C, 0x00, 0x10, 0x00};
        blocks.insert(blocks.end(), vsdb, vsdb + sizeof vsdb);
    }
    std::memcpy(e.data() + 4, blocks.data(), blocks.size());
    size_t dtdAt = 4 + blocks.size();
    e[2] = static_cast<uint8_t>(dtdAt);
    std::memcpy(e.data() + dtdAt, kDtd1080p, 18);
    FixEdidChecksum(e.data());
    return e;
}

}  // namespace

void FixEdidChecksum(uint8_t* block)
{
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i)
        sum = static_cast<uint8_t>(sum + block[i]);
    block[127] = static_cast<uint8_t>(0x100 - sum);
}

std::vector<uint8_t> DefaultEdid(EdidKind kind)
{
    bool ext = kind != EdidKind::Dvi;
    std::array<uint8_t, 128> base = BaseBlock(kind, ext);
    std::vector<uint8_t> out(base.begin(), base.end());
    if (ext) {
        std::array<uint8_t, 128> cea = CeaBlock(kind == EdidKind::Hdmi);
        out.insert(out.end(), cea.begin(), cea.end());
    }
    return out;
}

}  // namespace sim
