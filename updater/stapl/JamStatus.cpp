#include "updater/stapl/JamStatus.h"

namespace trv::stapl {
namespace {

constexpr const char* kStatusTexts[kJamStatusCount] = {
    "success",
    "out of memory",
    "file access error",
    "syntax error",
    "unexpected end of file",
    "undefined symbol",
    "redefined symbol",
    "integer overflow",
    "divide by zero",
    "CRC mismatch",
    "internal error",
    "bounds error",
    "type mismatch",
    "assignment to constant",
    "NEXT unexpected",
    "POP unexpected",
    "RETURN unexpected",
    "illegal symbol name",
    "vector signal name not found",
    "execution cancelled",
    "stack overflow",
    "illegal instruction code",
    "phase error",
    "scope error",
    "action not found",
};

constexpr const char* kExitTextsV2[] = {
    "Checking chain failure",
    "Reading IDCODE failure",
    "Reading USERCODE failure",
    "Reading UESCODE failure",
    "Entering ISP failure",
    "Unrecognized device",
    "Device revision is not supported",
    "Erase failure",
    "Device is not blank",
    "Device programming failure",
    "Device verify failure",
    "Read failure",
    "Calculating checksum failure",
    "Setting security bit failure",
    "Querying security bit failure",
    "Exiting ISP failure",
    "Performing system test failure",
};

constexpr const char* kExitTextsV1[] = {
    "Illegal initialization values", "Unrecognized device", "Device revision is not supported",
    "Device programming failure",    "Device is not blank", "Device verify failure",
    "SRAM configuration failure",
};

}  // namespace

const char* JamStatusText(int status)
{
    if (status < 0 || status >= kJamStatusCount)
        return nullptr;
    return kStatusTexts[status];
}

const char* JamExitCodeText(int formatVersion, int exitCode)
{
    if (formatVersion == 2) {
        if (exitCode >= 1 && exitCode <= 17)
            return kExitTextsV2[exitCode - 1];
    } else if (exitCode >= 1 && exitCode <= 7) {
        return kExitTextsV1[exitCode - 1];
    }
    return "Unknown exit code";
}

}  // namespace trv::stapl
