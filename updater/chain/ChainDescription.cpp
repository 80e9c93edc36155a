#include "updater/chain/ChainDescription.h"

#include "updater/chain/FpgaPartTable.h"
#include "updater/chain/MemFile.h"
#include "updater/common/LastErrorText.h"

#include <cctype>
#include <cstring>

namespace trv::upd {
namespace {

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Where the key starts as a whole word at nesting depth 0 outside quotes, or
// npos. Keys inside other keys' values ("Path(/FILE(x)/)") do not count.
std::size_t FindKey(const std::string& key, const std::string& line)
{
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == '(') {
            ++depth;
            continue;
        }
        if (c == ')') {
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth == 0 && line.compare(i, key.size(), key) == 0 && (i == 0 || !IsWordChar(line[i - 1])) &&
            (i + key.size() >= line.size() || !IsWordChar(line[i + key.size()])))
            return i;
    }
    return std::string::npos;
}

struct KeyValue {
    enum Kind { Absent, Empty, Unclosed, Found } kind = Absent;
    std::string value;
};

KeyValue LookUpKey(const std::string& key, const std::string& line)
{
    const std::size_t at = FindKey(key, line);
    if (at == std::string::npos)
        return {};
    const std::size_t open = at + key.size();
    if (open >= line.size() || line[open] != '(')
        return {};
    const std::size_t close = line.find(')', open + 1);
    if (close == std::string::npos) {
        SetLastErrorText("Error: Missing ')' after %s!\n", key.c_str());
        return {KeyValue::Unclosed, {}};
    }
    KeyValue kv{KeyValue::Found, {}};
    for (std::size_t k = open + 1; k < close; ++k)
        if (line[k] != '(' && line[k] != '"')
            kv.value.push_back(line[k]);
    if (kv.value.empty()) {
        SetLastErrorText("Error: Invalid Action Code!\n");
        kv.kind = KeyValue::Empty;
    }
    return kv;
}

bool Holds(const std::string& line, char c)
{
    return line.find(c) != std::string::npos;
}

enum class ParseState { BetweenEntries, EntryBegun, InEntry };

bool SetAction(const KeyValue& value, int nextPosition)
{
    if (value.kind == KeyValue::Unclosed)
        return false;
    const std::string v = value.kind == KeyValue::Found ? value.value : std::string();
    char action;
    if (v == "IGN")
        action = 'B';
    else if (v == "CFG")
        action = 'P';
    else {
        SetLastErrorText("\nError: Invalid ActionCode: %s\n", v.c_str());
        return false;
    }
    if (nextPosition > static_cast<int>(kMaxChainDevices)) {
        SetLastErrorText("Error: More than %d devices in the chain description!\n", static_cast<int>(kMaxChainDevices));
        return false;
    }
    Chain().At(nextPosition).action = action;
    return true;
}

// Looks a field's key up; false only for a value that must be rejected.
bool TakeField(const char* key, const std::string& line, std::size_t limit, std::string& field, bool& found)
{
    found = false;
    KeyValue kv = LookUpKey(key, line);
    if (kv.kind == KeyValue::Unclosed)
        return false;
    if (kv.kind != KeyValue::Found)
        return true;
    if (kv.value.size() > limit) {
        SetLastErrorText("Error: %s value longer than %zu characters: \"%s\"\n", key, limit, kv.value.c_str());
        return false;
    }
    field = kv.value;
    found = true;
    return true;
}

bool ParseDeviceFields(const std::string& line, int position)
{
    ChainDevice& d = Chain().At(position);
    bool found = false;
    if (!TakeField("PARTNAME", line, ChainDevice::kPartNameMax, d.partName, found))
        return false;
    if (found)
        LookupPart(position);
    if (!TakeField("PATH", line, ChainDevice::kPathMax, d.path, found) ||
        !TakeField("FILE", line, ChainDevice::kFileMax, d.file, found))
        return false;
    std::string ir;
    if (!TakeField("INSTRUCTIONREG", line, 64, ir, found))
        return false;
    if (found) {
        std::uint32_t length = 0;
        for (char c : ir) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                break;
            length = length * 10 + static_cast<std::uint32_t>(c - '0');
            // The port shifts an instruction as one 32-bit word.
            if (length > 32) {
                SetLastErrorText("Error: Invalid InstructionReg value: %s\n", ir.c_str());
                return false;
            }
        }
        d.irLength = length;
    }
    return true;
}

bool CountDevice()
{
    ChainState& s = Chain();
    if (s.count >= static_cast<int>(kMaxChainDevices)) {
        SetLastErrorText("Error: More than %d devices in the chain description!\n", static_cast<int>(kMaxChainDevices));
        return false;
    }
    ++s.count;
    return true;
}

}  // namespace

ChainState& Chain()
{
    static ChainState state;
    return state;
}

void ResetChain()
{
    Chain() = ChainState{};
}

std::string FirstWord(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::string word;
    for (; i < line.size() && line[i] != ' ' && line[i] != '\n'; ++i)
        if (line[i] != '\t')
            word.push_back(line[i]);
    return word;
}

bool HoldsKey(const std::string& key, const std::string& upperLine)
{
    return FindKey(key, upperLine) != std::string::npos;
}

std::optional<std::string> GetKeyValue(const std::string& key, const std::string& upperLine)
{
    KeyValue kv = LookUpKey(key, upperLine);
    if (kv.kind != KeyValue::Found)
        return std::nullopt;
    return kv.value;
}

bool LookupPart(int position)
{
    ChainState& s = Chain();
    ChainDevice& d = s.At(position);
    for (std::size_t row = 0; row < kFpgaParts.size(); ++row) {
        const FpgaPart& part = kFpgaParts[row];
        if (d.partName != part.name)
            continue;
        if (part.idcode == 0 || part.boundaryCells == 0 || part.confDoneCell == 0) {
            d.irLength = part.irLength;
            break;
        }
        d.idcode = part.idcode;
        d.boundaryCells = part.boundaryCells;
        d.confDoneCell = part.confDoneCell;
        d.irLength = part.irLength;
        s.familyIndex = FamilyOfRow(static_cast<int>(row));
        d.family = s.familyIndex;
        return true;
    }
    d.idcode = 0;
    d.boundaryCells = 0;
    d.confDoneCell = 0;
    d.action = 'B';
    d.family = -1;
    return false;
}

int ParseChainFile()
{
    ChainState& s = Chain();
    ParseState state = ParseState::BetweenEntries;
    std::string raw;
    while (MemFileReadLine(raw)) {
        const std::string word = FirstWord(raw);
        const std::string line = Upper(raw);
        switch (state) {
            case ParseState::BetweenEntries:
                if (word != "P" && word != "N")
                    break;
                state = ParseState::EntryBegun;
                if (HoldsKey("ACTIONCODE", line)) {
                    if (!SetAction(LookUpKey("ACTIONCODE", line), s.count + 1))
                        return 0;
                    if (Holds(line, ';')) {
                        if (!CountDevice() || !ParseDeviceFields(line, s.count))
                            return 0;
                        state = ParseState::BetweenEntries;
                    }
                }
                break;
            case ParseState::EntryBegun:
                state = ParseState::InEntry;
                if (HoldsKey("ACTIONCODE", line) && !SetAction(LookUpKey("ACTIONCODE", line), s.count + 1))
                    return 0;
                if (!CountDevice() || !ParseDeviceFields(line, s.count))
                    return 0;
                if (Holds(line, ';'))
                    state = ParseState::BetweenEntries;
                break;
            case ParseState::InEntry:
                if (!ParseDeviceFields(line, s.count))
                    return 0;
                if (Holds(line, ';'))
                    state = ParseState::BetweenEntries;
                break;
        }
    }
    return s.count;
}

}  // namespace trv::upd
