#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/updater/stapl/AcaCodec.h"
#include "updater/stapl/JamPlatform.h"
#include "updater/stapl/JamPlayer.h"

namespace trv::stapl::test {

// One device of the in-test chain: IR capture pattern ...0101, IDCODE after
// reset, BYPASS for every other instruction except a 16-bit USER register.
struct ModelDevice {
    unsigned irLength = 10;
    uint32_t idcode = 0x020F30DD;
    uint32_t idcodeInstruction = 0x006;
    uint32_t userInstruction = 0x00C;
};

// A JamPlatform over a program string and a small chain model of its own, so
// the player can be tested without the port or the card model.
class TapModelPlatform final : public JamPlatform {
public:
    explicit TapModelPlatform(std::string program, std::vector<ModelDevice> devices = {ModelDevice{}});
    ~TapModelPlatform() override;

    JamResult run(const std::string& action = "", std::vector<std::string> init = {},
                  JamLimits limits = DefaultLimits(), char* workspace = nullptr, long workspaceSize = 0);
    static JamLimits DefaultLimits();

    int JamGetc() override;
    int JamSeek(long position) override;
    int JamJtagIo(int tms, int tdi, int readTdo) override;
    void JamMessage(const char* text) override { messages.emplace_back(text); }
    void JamExportInteger(const char* key, long value) override { exports.emplace_back(key, value); }
    void JamDelay(long microseconds) override { delays.push_back(microseconds); }
    int JamVectorMap(int signalCount, const char* const* signalNames) override;
    int JamVectorIo(int signalCount, const uint32_t* direction, const uint32_t* data, uint32_t* capture) override;
    int JamSetFrequency(long hertz) override
    {
        frequencies.push_back(hertz);
        return 0;
    }
    void* JamMalloc(size_t size) override;
    void JamFree(void* ptr) override;

    // What the chain saw.
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, long>> exports;
    std::vector<long> delays;
    std::vector<long> frequencies;
    std::vector<std::string> irScans;  // TDI bits of each IR shift, first shifted first ('0'/'1')
    std::vector<std::string> drScans;
    std::vector<uint32_t> userRegisters;  // USER register contents at each DR update
    std::vector<std::vector<std::string>> vectorMaps;
    std::vector<std::pair<uint32_t, uint32_t>> vectorWrites;  // direction, data words
    uint32_t vectorInputs = 0;                                // what VECTOR captures read
    uint64_t clocks = 0;
    uint64_t tdoReads = 0;
    int state = 0;  // model TAP state, 0 = Test-Logic-Reset
    bool resetJtag = true;
    std::optional<int> tdoStuck;
    std::vector<uint32_t> instructions() const;
    size_t outstandingBlocks() const { return blocks_.size(); }
    size_t mallocLimit = SIZE_MAX;

private:
    struct Device {
        ModelDevice config;
        std::deque<int> ir;
        std::deque<int> dr;
        uint32_t instruction = 0;
        uint16_t user = 0;
    };
    void resetDevices();
    int tdo() const;

    std::string program_;
    long pos_ = 0;
    std::vector<Device> devices_;
    std::string currentIr_, currentDr_;
    std::map<void*, size_t> blocks_;
    size_t allocated_ = 0;
};

// The digits of a '$' literal holding the bytes: the last digit holds bit 0.
std::string HexDigits(const std::vector<uint8_t>& bytes);

// The CRC statement for a text: the text, then "CRC XXXX;".
std::string WithCrc(const std::string& text);

}  // namespace trv::stapl::test
