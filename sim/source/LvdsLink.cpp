#include "sim/source/LvdsLink.h"

#include <algorithm>
#include <bit>

namespace sim {
namespace {

constexpr int U = -1, HS = 0, VS = 1, DE = 2;
constexpr int R(int n)
{
    return 16 + n;
}
constexpr int G(int n)
{
    return 32 + n;
}
constexpr int B(int n)
{
    return 48 + n;
}

struct NamedMap {
    const char* name;
    LvdsCellMap cells;
};

constexpr NamedMap kMaps[] = {
    {"6bit",
     {R(0), R(1), R(2), R(3), R(4), R(5), G(0), G(1), G(2), G(3), G(4), G(5), B(0), B(1), B(2), B(3), B(4), B(5),
      HS,   VS,   DE,   U,    U,    U,    U,    U,    U,    U,    U,    U,    U,    U,    U,    U,    U}},
    {"jeita8",
     {R(2), R(3), R(4), R(5), R(6), R(7), G(2), G(3), G(4), G(5), G(6), G(7), B(2), B(3), B(4), B(5), B(6), B(7),
      HS,   VS,   DE,   R(0), R(1), G(0), G(1), B(0), B(1), U,    U,    U,    U,    U,    U,    U,    U}},
    {"jeita10",
     {R(4), R(5), R(6), R(7), R(8), R(9), G(4), G(5), G(6), G(7), G(8), G(9), B(4), B(5), B(6), B(7), B(8), B(9),
      HS,   VS,   DE,   R(2), R(3), G(2), G(3), B(2), B(3), U,    R(0), R(1), G(0), G(1), B(0), B(1), U}},
    {"vesa8",
     {R(0), R(1), R(2), R(3), R(4), R(5), G(0), G(1), G(2), G(3), G(4), G(5), B(0), B(1), B(2), B(3), B(4), B(5),
      HS,   VS,   DE,   R(6), R(7), G(6), G(7), B(6), B(7), U,    U,    U,    U,    U,    U,    U,    U}},
    {"vesa10",
     {R(0), R(1), R(2), R(3), R(4), R(5), G(0), G(1), G(2), G(3), G(4), G(5), B(0), B(1), B(2), B(3), B(4), B(5),
      HS,   VS,   DE,   R(6), R(7), G(6), G(7), B(6), B(7), U,    R(8), R(9), G(8), G(9), B(8), B(9), U}},
};

// A lane cell's code that carries bit (code & 15) of component (code >> 4) - 1.
bool CarriesComponentBit(int code, int depth)
{
    return code >= 16 && code < 64 && (code & 15) < depth && (code >> 4) <= 3;
}

}  // namespace

std::optional<LvdsCellMap> LvdsMapByName(const std::string& name)
{
    for (const NamedMap& m : kMaps)
        if (name == m.name)
            return m.cells;
    return std::nullopt;
}

LvdsReceiver LvdsReceiver::none()
{
    LvdsReceiver rx;
    rx.red.fill(35);
    rx.green.fill(35);
    rx.blue.fill(35);
    return rx;
}

uint64_t TransmitLvds(const LvdsCellMap& map, int depth, const Pixel12& p)
{
    uint64_t bits = 0;
    for (int c = 0; c < 35; ++c) {
        const int code = map[c];
        bool on = false;
        if (code == DE) {
            on = true;
        } else if (CarriesComponentBit(code, depth)) {
            const int component = (code >> 4) - 1;
            on = (p.c[component] >> (code & 15)) & 1;
        }
        if (on)
            bits |= uint64_t(1) << c;
    }
    return bits;
}

Pixel12 ReceiveLvds(const LvdsReceiver& rx, uint64_t laneBits)
{
    const std::array<uint8_t, 12>* outputs[3] = {&rx.red, &rx.green, &rx.blue};
    Pixel12 p;
    for (int k = 0; k < 3; ++k) {
        uint16_t v = 0;
        for (int r = 0; r < 12; ++r) {
            const uint8_t cell = (*outputs[k])[r];
            if (cell < 35 && ((laneBits >> cell) & 1))
                v = static_cast<uint16_t>(v | (1u << r));
        }
        p.c[k] = v;
    }
    return p;
}

LvdsPath::LvdsPath(const LvdsCellMap& map, int depth, const LvdsReceiver& rx)
{
    const int bits = std::clamp(depth, 0, 12);
    mask_ = (1u << bits) - 1;
    // The output bits each source bit reaches.
    uint64_t reaches[3][12] = {};
    const std::array<uint8_t, 12>* outputs[3] = {&rx.red, &rx.green, &rx.blue};
    for (int k = 0; k < 3; ++k) {
        for (int r = 0; r < 12; ++r) {
            const uint8_t cell = (*outputs[k])[r];
            if (cell >= 35)
                continue;
            const int code = map[cell];
            const uint64_t outBit = uint64_t(1) << (16 * k + r);
            if (code == DE)
                fixed_ |= outBit;
            else if (CarriesComponentBit(code, bits))
                reaches[(code >> 4) - 1][code & 15] |= outBit;
        }
    }
    for (int c = 0; c < 3; ++c) {
        std::vector<uint64_t>& t = table_[c];
        t.assign(size_t(mask_) + 1, 0);
        // Each value adds its lowest set bit to the value without it.
        for (uint32_t v = 1; v <= mask_; ++v)
            t[v] = t[v & (v - 1)] | reaches[c][std::countr_zero(v)];
    }
}

}  // namespace sim
