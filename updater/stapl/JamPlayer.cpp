#include "updater/stapl/JamPlayer.h"

#include <cctype>
#include <new>

#include "updater/stapl/JamError.h"
#include "updater/stapl/JamInterpreter.h"
#include "updater/stapl/JamParser.h"

namespace trv::stapl {

uint16_t JamCrcUpdate(uint16_t crc, uint8_t byte)
{
    crc = static_cast<uint16_t>(crc ^ byte);
    for (int i = 0; i < 8; ++i)
        crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0x8408 : crc >> 1);
    return crc;
}

int JamCheckCrc(JamPlatform& platform, long programSize, uint16_t* expected, uint16_t* actual)
{
    long crcAt = programSize;
    uint16_t stated = 0;
    bool found = false;
    try {
        if (platform.JamSeek(0) != 0)
            return JAMC_IO_ERROR;
        // Find the CRC statement: a CRC keyword where a statement starts.
        JamLexer lexer(platform);
        bool statementStart = true;
        for (;;) {
            const Token t = lexer.next();
            if (t.kind == TokKind::End)
                break;
            if (statementStart && t.kind == TokKind::Ident && t.text == "CRC") {
                crcAt = t.offset;
                std::string digits;
                for (char c : lexer.rawUntilSemicolon())
                    if (!std::isspace(static_cast<unsigned char>(c)))
                        digits.push_back(c);
                if (digits.empty() || digits.size() > 4)
                    return JAMC_SYNTAX_ERROR;
                for (char c : digits) {
                    if (!std::isxdigit(static_cast<unsigned char>(c)))
                        return JAMC_SYNTAX_ERROR;
                    stated = static_cast<uint16_t>(
                        stated << 4 |
                        (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10));
                }
                found = true;
                break;
            }
            statementStart = t.kind == TokKind::Symbol && (t.text == ";" || t.text == ":");
        }
    } catch (const JamError& e) {
        return e.status;
    }
    if (platform.JamSeek(0) != 0 && crcAt > 0)
        return JAMC_IO_ERROR;
    uint16_t crc = kJamCrcInit;
    for (long i = 0; i < crcAt; ++i) {
        const int c = platform.JamGetc();
        if (c < 0)
            return JAMC_IO_ERROR;
        crc = JamCrcUpdate(crc, static_cast<uint8_t>(c));
    }
    crc = JamCrcFinal(crc);
    if (actual)
        *actual = crc;
    if (expected)
        *expected = found ? stated : crc;
    return found && stated != crc ? JAMC_CRC_ERROR : JAMC_SUCCESS;
}

JamResult JamExecute(JamPlatform& platform, long programSize, char* workspace, long workspaceSize,
                     const std::string& action, const std::vector<std::string>& initList, bool resetJtag,
                     const JamLimits& limits)
{
    JamResult result;
    if (programSize <= 0) {
        result.status = JAMC_UNEXPECTED_END;
        return result;
    }
    if (platform.JamSeek(0) != 0) {
        result.status = JAMC_IO_ERROR;
        return result;
    }
    Program program;
    try {
        JamParser(platform, limits.maxProgramNodes).parse(program);
    } catch (const JamError& e) {
        result.status = e.status;
        result.errorLine = e.line;
        result.formatVersion = program.formatVersion();
        return result;
    } catch (const std::bad_alloc&) {
        result.status = JAMC_OUT_OF_MEMORY;
        return result;
    }
    result.formatVersion = program.formatVersion();
    JamMemory memory(platform, workspace, workspace && workspaceSize > 0 ? static_cast<size_t>(workspaceSize) : 0,
                     limits.memoryCap);
    JamInterpreter interpreter(platform, program, memory, limits, initList);
    try {
        result.exitCode = interpreter.run(action);
        if (resetJtag)
            interpreter.resetChain();
    } catch (const JamError& e) {
        result.status = e.status;
        result.errorLine = e.line;
        result.exitCode = 0;
        if (resetJtag) {
            try {
                interpreter.resetChain();
            } catch (const JamError&) {
            }
        }
    } catch (const std::bad_alloc&) {
        result.status = JAMC_OUT_OF_MEMORY;
        result.errorLine = interpreter.line();
    }
    result.peakMemory = memory.peak();
    return result;
}

}  // namespace trv::stapl
