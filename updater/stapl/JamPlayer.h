#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "updater/stapl/JamPlatform.h"
#include "updater/stapl/JamStatus.h"

namespace trv::stapl {

// Bounds that keep a hostile program from running away with memory or time.
struct JamLimits {
    size_t memoryCap = size_t{256} << 20;  // array storage without a workspace
    uint64_t maxSteps = 0;                 // statements plus TCK clocks; 0 = no limit
    size_t maxStackDepth = 1024;           // nested CALLs and FOR loops, PUSHed values
    size_t maxProgramNodes = size_t{1} << 22;
};

struct JamResult {
    int status = JAMC_SUCCESS;
    long errorLine = 0;
    int exitCode = 0;
    int formatVersion = 0;
    size_t peakMemory = 0;
};

// CRC of the text before the CRC statement against the value it states.
// Status 9 when they differ; a program without a CRC statement states the CRC
// of its whole text.
int JamCheckCrc(JamPlatform& platform, long programSize, uint16_t* expected, uint16_t* actual);

// Runs the program with an action and "NAME=VALUE" initial values. The
// program's exit code is valid when the status is 0.
JamResult JamExecute(JamPlatform& platform, long programSize, char* workspace, long workspaceSize,
                     const std::string& action, const std::vector<std::string>& initList, bool resetJtag,
                     const JamLimits& limits = {});

// The CRC-16 the language uses (reflected 0x8408, preset and final inversion).
uint16_t JamCrcUpdate(uint16_t crc, uint8_t byte);
constexpr uint16_t kJamCrcInit = 0xFFFF;
inline uint16_t JamCrcFinal(uint16_t crc)
{
    return static_cast<uint16_t>(~crc);
}

}  // namespace trv::stapl
