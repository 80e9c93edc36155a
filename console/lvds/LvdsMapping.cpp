#include "console/lvds/LvdsMapping.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <sstream>

#include "platform/file/RegularFile.h"

namespace trv::console {
namespace {

constexpr char kTooLong[] = "Cannot read file (File too long to be valid LVDS mapping file)";
constexpr char kNoBuffer[] = "Cannot read file: Failed to allocate work buffer";

constexpr char kMissingRowTag[] =
    "Cannot parse CSV file - Missing fill position indication (RXA, RXB, RXC, RXD or RXE field)";

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperTrimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string out(text);
    for (char& c : out)
        c = Upper(c);
    return out;
}

bool IsColourCode(std::string_view t)
{
    return t.size() == 2 && (t[0] == 'R' || t[0] == 'G' || t[0] == 'B') && t[1] >= '0' && t[1] <= '9';
}

bool IsSync(std::string_view t)
{
    return t == "DE" || t == "VS" || t == "HS";
}

// Cells of the presets from bit 6 to bit 0, lane after lane; "-" is empty.
// clang-format off
constexpr const char* kPresetCells[kLvdsPresetCount] = {
    "G0 R5 R4 R3 R2 R1 R0  B1 B0 G5 G4 G3 G2 G1  DE VS HS B5 B4 B3 B2  - - - - - - -        - - - - - - -",
    "G2 R7 R6 R5 R4 R3 R2  B3 B2 G7 G6 G5 G4 G3  DE VS HS B7 B6 B5 B4  - B1 B0 G1 G0 R1 R0  - - - - - - -",
    "G4 R9 R8 R7 R6 R5 R4  B5 B4 G9 G8 G7 G6 G5  DE VS HS B9 B8 B7 B6  - B3 B2 G3 G2 R3 R2  - B1 B0 G1 G0 R1 R0",
    "G0 R5 R4 R3 R2 R1 R0  B1 B0 G5 G4 G3 G2 G1  DE VS HS B5 B4 B3 B2  - B7 B6 G7 G6 R7 R6  - - - - - - -",
    "G0 R5 R4 R3 R2 R1 R0  B1 B0 G5 G4 G3 G2 G1  DE VS HS B5 B4 B3 B2  - B7 B6 G7 G6 R7 R6  - B9 B8 G9 G8 R9 R8",
};
// clang-format on

}  // namespace

const std::array<LvdsMode, kLvdsPresetCount + 1> kLvdsModes = {{
    {"JEITA/JEIDA 6 Bit/Chn", 6, kLvdsDepth6},
    {"JEITA/JEIDA 8 bit/Chn", 8, kLvdsDepth8},
    {"JEITA/JEIDA 10 bit/Chn", 10, kLvdsDepth10},
    {"VESA 8 Bit/Chn", 40, kLvdsDepth8},
    {"VESA 10 Bit/Chn", 42, kLvdsDepth10},
    {"(Custom ...)", 0, kLvdsDepthNone},
}};

std::string LvdsPinName(int pin)
{
    std::string name = "RX";
    name += static_cast<char>('A' + LvdsPinLane(pin));
    name += static_cast<char>('0' + LvdsPinBit(pin));
    return name;
}

int LvdsPinCode(std::string_view text)
{
    const std::string t = UpperTrimmed(text);
    if (t == "HS")
        return 0;
    if (t == "VS")
        return 1;
    if (t == "DE")
        return 2;
    if (!IsColourCode(t))
        return -1;
    const int base = t[0] == 'R' ? 16 : t[0] == 'G' ? 32 : 48;
    return base + (t[1] - '0');
}

bool LvdsPinTextValid(std::string_view text)
{
    const std::string t = UpperTrimmed(text);
    return t.empty() || IsSync(t) || IsColourCode(t);
}

int LvdsPinKey(int ch)
{
    if (ch == 'b' || ch == 'g' || ch == 'r')
        return ch - 'a' + 'A';
    if (ch == ' ' || (ch >= '0' && ch <= '9') || ch == 'B' || ch == 'G' || ch == 'R' || (ch >= 1 && ch <= 26))
        return ch;
    return 0;
}

std::string ParseLvdsMapping(std::string_view bytes, LvdsMapping& mapping, std::vector<int>* written)
{
    int current = -1;
    std::vector<int> order;
    auto put = [&](const std::string& text) {
        mapping.cells[static_cast<std::size_t>(current)] = text;
        order.push_back(current);
        current = (current + 1) % kLvdsPinCount;
    };
    // One token, already in capitals; false ends the parse with the error.
    auto handle = [&](const std::string& token) {
        if (token.empty()) {
            if (current >= 0)
                put(token);
        } else if (token == "COLORDEPTH6") {
            mapping.depthIndex = kLvdsDepth6;
        } else if (token == "COLORDEPTH8") {
            mapping.depthIndex = kLvdsDepth8;
        } else if (token == "COLORDEPTH10") {
            mapping.depthIndex = kLvdsDepth10;
        } else if (token.size() == 3 && token[0] == 'R' && token[1] == 'X' && token[2] >= 'A' && token[2] <= 'E') {
            current = (token[2] - 'A') * kLvdsLaneBits;
        } else if (IsSync(token) || IsColourCode(token)) {
            if (current < 0)
                return false;
            put(token);
        }
        return true;
    };

    std::string token;
    bool pending = false;
    for (const char c : bytes) {
        if (c == '\r' || c == ' ')
            continue;
        if (c == ',' || c == '\n') {
            if (!handle(token))
                return kMissingRowTag;
            token.clear();
            pending = false;
            continue;
        }
        token += Upper(c);
        pending = true;
    }
    if (pending && !handle(token))
        return kMissingRowTag;
    for (int i = 0; i < 3; ++i) {
        mapping.cells[static_cast<std::size_t>(kLvdsFixedPins[i])] = kLvdsFixedTexts[i];
        order.push_back(kLvdsFixedPins[i]);
    }
    if (written)
        *written = std::move(order);
    return {};
}

std::string ReadLvdsMappingFile(const std::string& path, std::string& bytes)
{
    // The box says which file and why, as the system gave it.
    const auto failed = [&path](const std::string& reason) {
        return "Failed to open file '" + path + "'.\r\n" + reason + ".";
    };
    FileRefusal refusal = FileRefusal::None;
    const int fd = OpenRegularFile(path, refusal);
    if (refusal == FileRefusal::NotRegular)
        return failed(NotRegularFileText(path));
    if (fd < 0)
        return failed(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(std::strerror(errno));
    if (static_cast<std::uint64_t>(st.st_size) > kLvdsMappingFileLimit)
        return kTooLong;
    try {
        bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
    } catch (const std::bad_alloc&) {
        return kNoBuffer;
    }
    // A file that shrank meanwhile is read as far as it goes.
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(std::strerror(errno));
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return {};
}

std::string WriteLvdsMapping(const LvdsMapping& mapping)
{
    std::string out = ",6,5,4,3,2,1,0\r\n";
    for (int lane = 0; lane < kLvdsLanes; ++lane) {
        out += "RX";
        out += static_cast<char>('A' + lane);
        for (int bit = 0; bit < kLvdsLaneBits; ++bit) {
            out += ',';
            out += mapping.cells[static_cast<std::size_t>(lane * kLvdsLaneBits + bit)];
        }
        out += "\r\n";
    }
    out += LvdsDepthName(mapping.depthIndex);
    out += "\r\n";
    return out;
}

std::string LvdsPresetText(int preset)
{
    std::istringstream cells(kPresetCells[preset]);
    std::string text = "RXA";
    std::string cell;
    while (cells >> cell)
        text += "," + (cell == "-" ? std::string() : cell);
    return text + "\n";
}

int LvdsDepthBits(int depthIndex)
{
    switch (depthIndex) {
        case kLvdsDepth6:
            return 6;
        case kLvdsDepth10:
            return 10;
        default:
            return 8;
    }
}

const char* LvdsDepthName(int depthIndex)
{
    switch (depthIndex) {
        case kLvdsDepth6:
            return "ColorDepth6";
        case kLvdsDepth10:
            return "ColorDepth10";
        default:
            return "ColorDepth8";
    }
}

}  // namespace trv::console
