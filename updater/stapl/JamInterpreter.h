#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "updater/stapl/JamMemory.h"
#include "updater/stapl/JamPlayer.h"
#include "updater/stapl/JamProgram.h"

namespace trv::stapl {

// A value during evaluation: an integer, a string (PRINT only) or packed bits;
// a Boolean scalar is one bit.
struct JamValue {
    enum Kind : uint8_t { Int, Bits, Str } kind = Int;
    int64_t i = 0;
    std::vector<uint8_t> bits;
    size_t nbits = 0;
    std::string str;
};

struct JamVariable {
    bool isBoolean = false;
    bool isArray = false;
    size_t size = 1;
    int32_t intValue = 0;
    bool boolValue = false;
    uint8_t* bits = nullptr;  // Boolean array storage
    int32_t* ints = nullptr;  // integer array storage
};

// Executes a parsed program against the platform.
class JamInterpreter {
public:
    JamInterpreter(JamPlatform& platform, const Program& program, JamMemory& memory, const JamLimits& limits,
                   const std::vector<std::string>& initList);

    // Runs the action (format 2) or the program from its top (format 1);
    // returns the program's exit code, throws JamError.
    int run(const std::string& action);
    // Walks the chain to Test-Logic-Reset if the run has touched it.
    void resetChain();
    long line() const { return line_; }

private:
    struct Frame {
        enum Kind : uint8_t { Procedure, Label, For } kind;
        size_t returnPc = 0;
        const std::string* procedure = nullptr;  // Procedure frames: whose locals are in scope
        std::string var;
        int64_t limit = 0;
        int64_t step = 1;
        size_t loopPc = 0;
    };
    struct BitView {
        const uint8_t* data = nullptr;
        size_t offset = 0;
        size_t length = 0;
        bool get(size_t i) const { return GetBit(data, offset + i); }
    };
    struct Pad {
        size_t length = 0;
        std::vector<uint8_t> bits;  // empty: the default padding
        bool hasData = false;
    };

    void callProcedure(const std::string& name);
    void runFrom(size_t pc, size_t depth);
    bool execute(const Stmt& s, size_t& pc);
    void declare(const Stmt& s);
    void initDataBlock(const std::string& name);
    void step();
    void pushFrame(Frame f);

    JamValue eval(const Expr& e);
    JamValue evalBinary(const Expr& e);
    JamValue evalCall(const Expr& e);
    int64_t toInt(const JamValue& v);
    bool truthy(const JamValue& v);
    JamVariable& variable(const std::string& name);
    void assign(const Expr& target, const JamValue& v);
    size_t sliceRange(const Expr& e, const JamVariable& var, size_t& lo);
    BitView bitsOf(const Expr& e, JamValue& holder);
    int64_t checked(int64_t v);

    void ensureKnownState();
    void clock(int tms, int tdi);
    int clockRead(int tms, int tdi);
    void goTo(TapState target);
    void scan(const Stmt& s);
    void shift(size_t length, const BitView* data, bool defaultBit, uint8_t* captured, size_t capturedOffset,
               bool last);
    void storeCaptured(const Stmt& s, const uint8_t* captured, size_t length);
    void wait(const Stmt& s);
    void vector(const Stmt& s);

    JamPlatform& platform_;
    const Program& program_;
    JamMemory& memory_;
    JamLimits limits_;
    std::vector<std::pair<std::string, std::string>> initValues_;
    using Variables = std::unordered_map<std::string, JamVariable>;
    Variables globals_;
    std::unordered_map<std::string, Variables> locals_;  // by procedure
    const std::string* scope_ = nullptr;                 // procedure running now, null at top level
    void enterProcedure(size_t procedureIndex, size_t returnPc);
    void leaveProcedure();
    std::unordered_map<std::string, bool> dataReady_;
    std::vector<Frame> frames_;
    std::vector<JamValue> values_;
    size_t valueBytes_ = 0;  // held by PUSHed values, counted against the memory cap
    uint64_t steps_ = 0;
    long line_ = 0;
    bool exited_ = false;
    int exitCode_ = 0;

    bool stateKnown_ = false;
    TapState state_ = TapState::RESET;
    TapState irStop_ = TapState::RUN_IDLE;
    TapState drStop_ = TapState::RUN_IDLE;
    Pad pad_[4];
    int vmapCount_ = -1;
};

}  // namespace trv::stapl
