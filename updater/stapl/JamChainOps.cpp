#include "updater/stapl/JamInterpreter.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "updater/stapl/JamError.h"
#include "updater/stapl/JamLiteral.h"
#include "updater/stapl/JamValues.h"

namespace trv::stapl {

void JamInterpreter::clock(int tms, int tdi)
{
    step();
    platform_.JamJtagIo(tms, tdi, 0);
    state_ = NextTapState(state_, tms);
}

int JamInterpreter::clockRead(int tms, int tdi)
{
    step();
    const int tdo = platform_.JamJtagIo(tms, tdi, 1);
    state_ = NextTapState(state_, tms);
    return tdo ? 1 : 0;
}

void JamInterpreter::ensureKnownState()
{
    if (stateKnown_)
        return;
    // The chain's state is unknown until five TMS-high clocks reach Test-Logic-Reset.
    for (int i = 0; i < 5; ++i)
        clock(1, 0);
    state_ = TapState::RESET;
    stateKnown_ = true;
}

void JamInterpreter::goTo(TapState target)
{
    ensureKnownState();
    const TapPath& p = ShortestTapPath(state_, target);
    for (uint8_t i = 0; i < p.length; ++i)
        clock(p.tms[i], 0);
}

void JamInterpreter::resetChain()
{
    if (stateKnown_)
        goTo(TapState::RESET);
}

void JamInterpreter::shift(size_t length, const BitView* data, bool defaultBit, uint8_t* captured,
                           size_t capturedOffset, bool last)
{
    if (length == 0)
        return;
    if (captured) {
        for (size_t i = 0; i < length; ++i) {
            const int tms = last && i + 1 == length ? 1 : 0;
            SetBit(captured, capturedOffset + i, clockRead(tms, data ? data->get(i) : defaultBit));
        }
        return;
    }
    // Configuration data runs to megabits: the budget is checked once for the
    // whole run of bits, and the controller stays in Shift until the last one.
    if (limits_.maxSteps && (steps_ += length) > limits_.maxSteps)
        JamFail(JAMC_USER_ABORT, line_);
    const size_t body = length - 1;
    if (data) {
        const uint8_t* bytes = data->data;
        for (size_t i = 0, bit = data->offset; i < body; ++i, ++bit)
            platform_.JamJtagIo(0, (bytes[bit >> 3] >> (bit & 7)) & 1, 0);
    } else {
        for (size_t i = 0; i < body; ++i)
            platform_.JamJtagIo(0, defaultBit, 0);
    }
    const int tms = last ? 1 : 0;
    platform_.JamJtagIo(tms, data ? data->get(body) : defaultBit, 0);
    state_ = NextTapState(state_, tms);
}

void JamInterpreter::scan(const Stmt& s)
{
    const int64_t length = toInt(eval(*s.exprs[0]));
    if (length < 0)
        JamFail(JAMC_BOUNDS_ERROR, line_);
    const auto n = static_cast<size_t>(length);
    JamValue holder;
    const BitView data = bitsOf(*s.exprs[1], holder);
    if (data.length < n)
        JamFail(JAMC_BOUNDS_ERROR, line_);
    const Pad& pre = pad_[PadIndex(s.isIr ? PadKind::PreIr : PadKind::PreDr)];
    const Pad& post = pad_[PadIndex(s.isIr ? PadKind::PostIr : PadKind::PostDr)];
    const bool sample = s.capture >= 0 || s.compare >= 0;
    uint8_t* captured = sample ? static_cast<uint8_t*>(memory_.allocate((n + 7) / 8, line_)) : nullptr;
    try {
        // Every scan passes through Capture, also when it starts from a pause state.
        goTo(s.isIr ? TapState::CAPTURE_IR : TapState::CAPTURE_DR);
        const size_t total = pre.length + n + post.length;
        if (total == 0) {
            clock(1, 0);
        } else {
            clock(0, 0);
            // Padding is all ones for instruction registers (BYPASS), all zeros for data.
            const bool padBit = s.isIr;
            BitView preBits{pre.bits.data(), 0, pre.length};
            BitView postBits{post.bits.data(), 0, post.length};
            shift(pre.length, pre.hasData ? &preBits : nullptr, padBit, nullptr, 0, n + post.length == 0);
            shift(n, &data, false, captured, 0, post.length == 0);
            shift(post.length, post.hasData ? &postBits : nullptr, padBit, nullptr, 0, true);
        }
        goTo(s.isIr ? irStop_ : drStop_);
        if (sample)
            storeCaptured(s, captured, n);
    } catch (...) {
        if (captured)
            memory_.release(captured);
        throw;
    }
    if (captured)
        memory_.release(captured);
}

void JamInterpreter::storeCaptured(const Stmt& s, const uint8_t* captured, size_t n)
{
    if (s.capture >= 0) {
        const Expr& target = *s.exprs[s.capture];
        JamVariable& var = variable(target.name);
        if (target.kind != ExprKind::Index && var.isArray && var.isBoolean) {
            size_t lo = 0;
            size_t room = var.size;
            if (target.kind == ExprKind::Slice)
                room = sliceRange(target, var, lo);
            for (size_t i = 0; i < n && i < room; ++i)
                SetBit(var.bits, lo + i, GetBit(captured, i));
        } else {
            JamValue v;
            v.kind = JamValue::Bits;
            v.nbits = n;
            v.bits.assign(captured, captured + (n + 7) / 8);
            assign(target, v);
        }
    }
    if (s.compare >= 0) {
        JamValue h1, h2;
        const BitView expected = bitsOf(*s.exprs[s.compare], h1);
        const BitView mask = bitsOf(*s.exprs[s.compare + 1], h2);
        if (expected.length < n || mask.length < n)
            JamFail(JAMC_BOUNDS_ERROR, line_);
        bool match = true;
        for (size_t i = 0; i < n && match; ++i)
            if (mask.get(i) && expected.get(i) != GetBit(captured, i))
                match = false;
        assign(*s.exprs[s.compare + 2], Boolean(match));
    }
}

void JamInterpreter::wait(const Stmt& s)
{
    const int64_t cycles = s.exprs[0] ? toInt(eval(*s.exprs[0])) : 0;
    const int64_t usec = s.exprs[1] ? toInt(eval(*s.exprs[1])) : 0;
    if (cycles < 0 || usec < 0)
        JamFail(JAMC_BOUNDS_ERROR, line_);
    const TapState where = s.states[0];
    int hold;
    if (NextTapState(where, 0) == where)
        hold = 0;
    else if (NextTapState(where, 1) == where)
        hold = 1;
    else
        JamFail(JAMC_SYNTAX_ERROR, line_);  // clocks can only wait in a stable state
    goTo(where);
    for (int64_t i = 0; i < cycles; ++i)
        clock(hold, 0);
    if (usec)
        platform_.JamDelay(static_cast<long>(usec));
    goTo(s.states[1]);
}

void JamInterpreter::vector(const Stmt& s)
{
    if (vmapCount_ < 0)
        JamFail(JAMC_VECTOR_MAP_FAILED, line_);
    const auto n = static_cast<size_t>(vmapCount_);
    JamValue h1, h2;
    const BitView dir = bitsOf(*s.exprs[0], h1);
    const BitView data = bitsOf(*s.exprs[1], h2);
    if (dir.length < n || data.length < n)
        JamFail(JAMC_BOUNDS_ERROR, line_);
    const size_t words = (n + 31) / 32 + 1;
    std::vector<uint32_t> dirWords(words, 0), dataWords(words, 0), captureWords(words, 0);
    for (size_t k = 0; k < n; ++k) {
        if (dir.get(k))
            dirWords[k / 32] |= 1u << (k % 32);
        if (data.get(k))
            dataWords[k / 32] |= 1u << (k % 32);
    }
    const bool sample = s.capture >= 0 || s.compare >= 0;
    platform_.JamVectorIo(static_cast<int>(n), dirWords.data(), dataWords.data(),
                          sample ? captureWords.data() : nullptr);
    if (sample) {
        std::vector<uint8_t> captured((n + 7) / 8 + 1, 0);
        for (size_t k = 0; k < n; ++k)
            SetBit(captured.data(), k, (captureWords[k / 32] >> (k % 32)) & 1);
        storeCaptured(s, captured.data(), n);
    }
}

}  // namespace trv::stapl
