#pragma once
#include <cstddef>
#include <cstdint>

namespace trv::stapl {

// What the player asks of its host. The player reads the program, drives the
// chain and takes memory only through these calls, so a host decides where the
// program lives, which pins move and how much memory a run may hold.
class JamPlatform {
public:
    virtual ~JamPlatform() = default;

    // Next program byte 0..255, or -1 after the last one.
    virtual int JamGetc() = 0;
    // 0 and the read position set, or -1 when the position is outside the program.
    virtual int JamSeek(long position) = 0;
    // One TCK with the given TMS and TDI; returns TDO when readTdo is set, else 0.
    virtual int JamJtagIo(int tms, int tdi, int readTdo) = 0;
    virtual void JamMessage(const char* text) = 0;
    virtual void JamExportInteger(const char* key, long value) = 0;
    virtual void JamDelay(long microseconds) = 0;
    // Returns how many of the named signals the host could map.
    virtual int JamVectorMap(int signalCount, const char* const* signalNames) = 0;
    // Bit k of a vector is bit (k mod 32) of word k / 32; capture may be null.
    virtual int JamVectorIo(int signalCount, const uint32_t* direction, const uint32_t* data, uint32_t* capture) = 0;
    virtual int JamSetFrequency(long hertz) = 0;
    virtual void* JamMalloc(size_t size) = 0;
    virtual void JamFree(void* ptr) = 0;
};

}  // namespace trv::stapl
