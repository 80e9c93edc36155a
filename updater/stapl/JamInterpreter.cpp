#include "updater/stapl/JamInterpreter.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "updater/stapl/JamError.h"
#include "updater/stapl/JamLiteral.h"
#include "updater/stapl/JamValues.h"

namespace trv::stapl {

JamInterpreter::JamInterpreter(JamPlatform& platform, const Program& program, JamMemory& memory,
                               const JamLimits& limits, const std::vector<std::string>& initList)
    : platform_(platform), program_(program), memory_(memory), limits_(limits)
{
    for (const auto& entry : initList) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos)
            initValues_.emplace_back(Upper(entry), "1");
        else
            initValues_.emplace_back(Upper(entry.substr(0, eq)), entry.substr(eq + 1));
    }
}

// ---- control flow ---------------------------------------------------------

void JamInterpreter::step()
{
    if (limits_.maxSteps && ++steps_ > limits_.maxSteps)
        JamFail(JAMC_USER_ABORT, line_);
}

void JamInterpreter::pushFrame(Frame f)
{
    if (frames_.size() >= limits_.maxStackDepth)
        JamFail(JAMC_STACK_OVERFLOW, line_);
    frames_.push_back(std::move(f));
}

int JamInterpreter::run(const std::string& action)
{
    if (program_.formatVersion() == 2) {
        const std::string wanted = Upper(action);
        const Action* found = nullptr;
        for (const auto& a : program_.actions)
            if (!wanted.empty() && a.name == wanted)
                found = &a;
        if (!found)
            JamFail(JAMC_ACTION_NOT_FOUND, 0);
        for (const auto& stepEntry : found->steps) {
            bool enabled = stepEntry.kind != ActionStep::Optional;
            for (const auto& [n, value] : initValues_)
                if (n == stepEntry.procedure && stepEntry.kind != ActionStep::Required)
                    enabled = std::strtol(value.c_str(), nullptr, 10) != 0;
            if (!enabled)
                continue;
            callProcedure(stepEntry.procedure);
            if (exited_)
                break;
        }
    } else {
        runFrom(0, 0);
    }
    return exitCode_;
}

void JamInterpreter::callProcedure(const std::string& name)
{
    auto it = program_.procedures.find(name);
    if (it == program_.procedures.end())
        JamFail(JAMC_UNDEFINED_SYMBOL, line_);
    enterProcedure(it->second, SIZE_MAX);
    runFrom(it->second + 1, frames_.size());
}

void JamInterpreter::enterProcedure(size_t procedureIndex, size_t returnPc)
{
    const Stmt& proc = program_.stmts[procedureIndex];
    for (const auto& used : proc.names)
        initDataBlock(used);
    Frame f{Frame::Procedure, returnPc, &proc.name, {}, 0, 1, 0};
    pushFrame(std::move(f));
    scope_ = &proc.name;
}

void JamInterpreter::leaveProcedure()
{
    frames_.pop_back();
    scope_ = nullptr;
    for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
        if (f->kind == Frame::Procedure) {
            scope_ = f->procedure;
            break;
        }
    }
}

void JamInterpreter::initDataBlock(const std::string& name)
{
    auto it = program_.dataBlocks.find(name);
    if (it == program_.dataBlocks.end()) {
        if (!program_.procedures.count(name))
            JamFail(JAMC_UNDEFINED_SYMBOL, program_.stmts.empty() ? 0 : line_);
        return;
    }
    if (dataReady_[name])
        return;
    dataReady_[name] = true;
    // A data block sees only global names, whoever uses it first.
    const std::string* caller = scope_;
    const long callerLine = line_;
    scope_ = nullptr;
    const Stmt& block = program_.stmts[it->second];
    for (size_t i = it->second + 1; i + 1 < static_cast<size_t>(block.end); ++i) {
        line_ = program_.stmts[i].line;
        step();
        declare(program_.stmts[i]);
    }
    scope_ = caller;
    line_ = callerLine;
}

void JamInterpreter::runFrom(size_t pc, size_t depth)
{
    while (!exited_ && frames_.size() >= depth && pc < program_.stmts.size()) {
        const Stmt& s = program_.stmts[pc];
        line_ = s.line;
        step();
        if (!execute(s, pc))
            return;
    }
    if (!exited_ && depth > 0 && frames_.size() >= depth)
        JamFail(JAMC_UNEXPECTED_END, line_);
}

// Executes one statement and moves pc; false when the procedure that
// runFrom started has returned.
bool JamInterpreter::execute(const Stmt& s, size_t& pc)
{
    size_t next = pc + 1;
    switch (s.kind) {
        case StmtKind::Nop:
        case StmtKind::Data:
        case StmtKind::EndData:
            break;
        case StmtKind::Procedure:
            next = static_cast<size_t>(s.end);  // a block is entered only through CALL
            break;
        case StmtKind::Decl:
            declare(s);
            break;
        case StmtKind::Let:
            assign(*s.exprs[0], eval(*s.exprs[1]));
            break;
        case StmtKind::If:
            if (truthy(eval(*s.exprs[0]))) {
                size_t inner = pc;
                if (!execute(*s.body, inner))
                    return false;
                next = inner;
            }
            break;
        case StmtKind::Goto: {
            auto it = program_.labels.find(s.name);
            if (it == program_.labels.end())
                JamFail(JAMC_UNDEFINED_SYMBOL, line_);
            next = it->second;
            break;
        }
        case StmtKind::Call: {
            auto proc = program_.procedures.find(s.name);
            if (proc != program_.procedures.end()) {
                enterProcedure(proc->second, pc + 1);
                next = proc->second + 1;
                break;
            }
            auto label = program_.labels.find(s.name);
            if (label == program_.labels.end())
                JamFail(JAMC_UNDEFINED_SYMBOL, line_);
            pushFrame({Frame::Label, pc + 1, nullptr, {}, 0, 1, 0});
            next = label->second;
            break;
        }
        case StmtKind::Return:
            while (!frames_.empty() && frames_.back().kind == Frame::For)
                frames_.pop_back();
            if (frames_.empty() || frames_.back().kind != Frame::Label)
                JamFail(JAMC_RETURN_UNEXPECTED, line_);
            next = frames_.back().returnPc;
            frames_.pop_back();
            break;
        case StmtKind::EndProc: {
            while (!frames_.empty() && frames_.back().kind == Frame::For)
                frames_.pop_back();
            if (frames_.empty() || frames_.back().kind != Frame::Procedure)
                JamFail(JAMC_PHASE_ERROR, line_);
            const size_t ret = frames_.back().returnPc;
            leaveProcedure();
            if (ret == SIZE_MAX)
                return false;
            next = ret;
            break;
        }
        case StmtKind::For: {
            JamVariable& v = variable(s.name);
            if (v.isArray || v.isBoolean)
                JamFail(JAMC_TYPE_MISMATCH, line_);
            const int64_t from = checked(toInt(eval(*s.exprs[0])));
            const int64_t to = checked(toInt(eval(*s.exprs[1])));
            const int64_t by = s.exprs.size() > 2 ? checked(toInt(eval(*s.exprs[2]))) : 1;
            v.intValue = static_cast<int32_t>(from);
            if ((by >= 0 && from > to) || (by < 0 && from < to)) {
                // The body does not run: continue after the matching NEXT.
                int nesting = 0;
                size_t i = pc + 1;
                for (; i < program_.stmts.size(); ++i) {
                    const Stmt& t = program_.stmts[i];
                    if (t.kind == StmtKind::For && t.name == s.name)
                        ++nesting;
                    if (t.kind == StmtKind::Next && t.name == s.name && nesting-- == 0)
                        break;
                }
                if (i == program_.stmts.size())
                    JamFail(JAMC_NEXT_UNEXPECTED, line_);
                next = i + 1;
                break;
            }
            pushFrame({Frame::For, 0, nullptr, s.name, to, by, pc});
            break;
        }
        case StmtKind::Next: {
            if (frames_.empty() || frames_.back().kind != Frame::For || frames_.back().var != s.name)
                JamFail(JAMC_NEXT_UNEXPECTED, line_);
            Frame& f = frames_.back();
            JamVariable& v = variable(s.name);
            const int64_t value = checked(int64_t{v.intValue} + f.step);
            v.intValue = static_cast<int32_t>(value);
            if ((f.step >= 0 && value > f.limit) || (f.step < 0 && value < f.limit))
                frames_.pop_back();
            else
                next = f.loopPc + 1;
            break;
        }
        case StmtKind::Push: {
            if (values_.size() >= limits_.maxStackDepth)
                JamFail(JAMC_STACK_OVERFLOW, line_);
            JamValue v = eval(*s.exprs[0]);
            if (v.bits.size() > limits_.memoryCap - valueBytes_ || valueBytes_ > limits_.memoryCap)
                JamFail(JAMC_OUT_OF_MEMORY, line_);
            valueBytes_ += v.bits.size();
            values_.push_back(std::move(v));
            break;
        }
        case StmtKind::Pop: {
            if (values_.empty())
                JamFail(JAMC_POP_UNEXPECTED, line_);
            JamValue v = std::move(values_.back());
            values_.pop_back();
            valueBytes_ -= v.bits.size();
            assign(*s.exprs[0], v);
            break;
        }
        case StmtKind::Exit:
            exitCode_ = static_cast<int>(checked(toInt(eval(*s.exprs[0]))));
            exited_ = true;
            return false;
        case StmtKind::Print: {
            std::string text;
            for (const auto& e : s.exprs) {
                const JamValue v = eval(*e);
                if (v.kind == JamValue::Str)
                    text += v.str;
                else
                    text += std::to_string(toInt(v));
                if (text.size() > JamLexer::kMaxString)
                    JamFail(JAMC_BOUNDS_ERROR, line_);
            }
            platform_.JamMessage(text.c_str());
            break;
        }
        case StmtKind::Export:
            platform_.JamExportInteger(s.name.c_str(), static_cast<long>(checked(toInt(eval(*s.exprs[0])))));
            break;
        case StmtKind::Scan:
            scan(s);
            break;
        case StmtKind::Pad: {
            Pad& p = pad_[PadIndex(s.pad)];
            const int64_t length = toInt(eval(*s.exprs[0]));
            if (length < 0)
                JamFail(JAMC_BOUNDS_ERROR, line_);
            Pad fresh;
            fresh.length = static_cast<size_t>(length);
            if (s.exprs.size() > 1) {
                JamValue holder;
                const BitView data = bitsOf(*s.exprs[1], holder);
                if (data.length < fresh.length)
                    JamFail(JAMC_BOUNDS_ERROR, line_);
                fresh.hasData = true;
                fresh.bits.assign((fresh.length + 7) / 8, 0);
                for (size_t i = 0; i < fresh.length; ++i)
                    SetBit(fresh.bits.data(), i, data.get(i));
            }
            p = std::move(fresh);
            break;
        }
        case StmtKind::Stop:
            (s.isIr ? irStop_ : drStop_) = s.states[0];
            break;
        case StmtKind::State:
            for (TapState t : s.states)
                goTo(t);
            break;
        case StmtKind::Wait:
            wait(s);
            break;
        case StmtKind::Trst: {
            // No TRST pin on this chain: hold Test-Logic-Reset through TMS instead.
            const int64_t cycles = s.exprs[0] ? toInt(eval(*s.exprs[0])) : 0;
            const int64_t usec = s.exprs[1] ? toInt(eval(*s.exprs[1])) : 0;
            if (cycles < 0 || usec < 0)
                JamFail(JAMC_BOUNDS_ERROR, line_);
            for (int i = 0; i < 5; ++i)
                clock(1, 0);
            for (int64_t i = 0; i < cycles; ++i)
                clock(1, 0);
            state_ = TapState::RESET;
            stateKnown_ = true;
            if (usec)
                platform_.JamDelay(static_cast<long>(usec));
            break;
        }
        case StmtKind::Frequency:
            platform_.JamSetFrequency(s.exprs.empty() ? -1L : static_cast<long>(toInt(eval(*s.exprs[0]))));
            break;
        case StmtKind::Vmap: {
            std::vector<const char*> names;
            for (const auto& n : s.names)
                names.push_back(n.c_str());
            const int mapped = platform_.JamVectorMap(static_cast<int>(names.size()), names.data());
            if (mapped != static_cast<int>(names.size()))
                JamFail(JAMC_VECTOR_MAP_FAILED, line_);
            vmapCount_ = mapped;
            break;
        }
        case StmtKind::Vector:
            vector(s);
            break;
    }
    pc = next;
    return true;
}

// ---- declarations and variables -----------------------------------------

JamVariable& JamInterpreter::variable(const std::string& name)
{
    if (scope_) {
        auto local = locals_.find(*scope_);
        if (local != locals_.end()) {
            auto it = local->second.find(name);
            if (it != local->second.end())
                return it->second;
        }
    }
    auto it = globals_.find(name);
    if (it == globals_.end())
        JamFail(JAMC_UNDEFINED_SYMBOL, line_);
    return it->second;
}

void JamInterpreter::declare(const Stmt& s)
{
    size_t size = 1;
    if (s.isArray) {
        const int64_t n = toInt(eval(*s.exprs[0]));
        if (n <= 0)
            JamFail(JAMC_BOUNDS_ERROR, line_);
        size = static_cast<size_t>(n);
    }
    Variables& vars = s.scope.empty() ? globals_ : locals_[s.scope];
    auto it = vars.find(s.name);
    if (it != vars.end()) {
        JamVariable& old = it->second;
        if (old.bits)
            memory_.release(old.bits);
        if (old.ints)
            memory_.release(old.ints);
        vars.erase(it);
    }
    JamVariable v;
    v.isBoolean = s.isBoolean;
    v.isArray = s.isArray;
    v.size = size;
    if (s.isArray) {
        if (s.isBoolean)
            v.bits = static_cast<uint8_t*>(memory_.allocate((size + 7) / 8, line_));
        else if (size > SIZE_MAX / sizeof(int32_t))
            JamFail(JAMC_OUT_OF_MEMORY, line_);
        else
            v.ints = static_cast<int32_t*>(memory_.allocate(size * sizeof(int32_t), line_));
    }
    JamVariable& var = vars.emplace(s.name, v).first->second;

    const size_t initCount = s.exprs.size() - 1;
    if (initCount == 1 && s.exprs[1]->kind == ExprKind::Literal && s.isArray && s.isBoolean) {
        DecodeLiteral(platform_, memory_, *s.exprs[1]->literal, var.bits, size, line_);
    } else if (initCount == 1 && s.isArray && s.isBoolean) {
        const JamValue value = eval(*s.exprs[1]);
        if (value.kind == JamValue::Bits && value.nbits > 1) {
            for (size_t i = 0; i < size && i < value.nbits; ++i)
                SetBit(var.bits, i, GetBit(value.bits.data(), i));
        } else {
            SetBit(var.bits, 0, truthy(value));
        }
    } else if (initCount > 0) {
        if (initCount > size)
            JamFail(JAMC_BOUNDS_ERROR, line_);
        // A list is written highest index first, like the digits of a
        // literal: its last value is element 0.
        for (size_t i = 0; i < initCount; ++i) {
            const JamValue value = eval(*s.exprs[i + 1]);
            const size_t element = initCount - 1 - i;
            if (!s.isArray) {
                if (s.isBoolean)
                    var.boolValue = truthy(value);
                else
                    var.intValue = static_cast<int32_t>(checked(toInt(value)));
            } else if (s.isBoolean) {
                SetBit(var.bits, element, truthy(value));
            } else {
                var.ints[element] = static_cast<int32_t>(checked(toInt(value)));
            }
        }
    }
    if (!s.isArray) {
        for (const auto& [n, value] : initValues_) {
            if (n != s.name)
                continue;
            char* end = nullptr;
            const long long parsed = std::strtoll(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
                JamFail(JAMC_TYPE_MISMATCH, line_);
            if (s.isBoolean)
                var.boolValue = parsed != 0;
            else
                var.intValue = static_cast<int32_t>(parsed);
        }
    }
}

}  // namespace trv::stapl
