#include "updater/stapl/JamInterpreter.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "updater/stapl/JamError.h"
#include "updater/stapl/JamLiteral.h"
#include "updater/stapl/JamValues.h"

namespace trv::stapl {

int64_t JamInterpreter::checked(int64_t v)
{
    if (v < INT32_MIN || v > INT32_MAX)
        JamFail(JAMC_INTEGER_OVERFLOW, line_);
    return v;
}

int64_t JamInterpreter::toInt(const JamValue& v)
{
    if (v.kind == JamValue::Int)
        return v.i;
    if (v.kind == JamValue::Str || v.nbits > 32)
        JamFail(JAMC_TYPE_MISMATCH, line_);
    uint32_t u = 0;
    for (size_t i = 0; i < v.nbits; ++i)
        if (GetBit(v.bits.data(), i))
            u |= 1u << i;
    return static_cast<int32_t>(u);
}

bool JamInterpreter::truthy(const JamValue& v)
{
    if (v.kind == JamValue::Int)
        return v.i != 0;
    if (v.kind == JamValue::Str)
        JamFail(JAMC_TYPE_MISMATCH, line_);
    for (uint8_t b : v.bits)
        if (b)
            return true;
    return false;
}

size_t JamInterpreter::sliceRange(const Expr& e, const JamVariable& var, size_t& lo)
{
    if (!var.isArray || !var.isBoolean)
        JamFail(JAMC_TYPE_MISMATCH, line_);
    const int64_t a = toInt(eval(*e.args[0]));
    const int64_t b = toInt(eval(*e.args[1]));
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    if (low < 0 || high >= static_cast<int64_t>(var.size))
        JamFail(JAMC_BOUNDS_ERROR, line_);
    lo = static_cast<size_t>(low);
    return static_cast<size_t>(high - low + 1);
}

JamValue JamInterpreter::eval(const Expr& e)
{
    switch (e.kind) {
        case ExprKind::Number:
            return Integer(checked(e.number));
        case ExprKind::String: {
            JamValue v;
            v.kind = JamValue::Str;
            v.str = e.name;
            return v;
        }
        case ExprKind::Literal: {
            const uint64_t n = LiteralBitCount(platform_, *e.literal, line_);
            if (n == 0 || n > limits_.memoryCap * 8)
                JamFail(n == 0 ? JAMC_BOUNDS_ERROR : JAMC_OUT_OF_MEMORY, line_);
            JamValue v;
            v.kind = JamValue::Bits;
            v.nbits = static_cast<size_t>(n);
            v.bits.assign((v.nbits + 7) / 8, 0);
            DecodeLiteral(platform_, memory_, *e.literal, v.bits.data(), v.nbits, line_);
            return v;
        }
        case ExprKind::Var: {
            const JamVariable& var = variable(e.name);
            if (!var.isArray)
                return var.isBoolean ? Boolean(var.boolValue) : Integer(var.intValue);
            if (!var.isBoolean)
                JamFail(JAMC_TYPE_MISMATCH, line_);
            JamValue v;
            v.kind = JamValue::Bits;
            v.nbits = var.size;
            v.bits.assign(var.bits, var.bits + (var.size + 7) / 8);
            return v;
        }
        case ExprKind::Index: {
            const JamVariable& var = variable(e.name);
            if (!var.isArray)
                JamFail(JAMC_TYPE_MISMATCH, line_);
            const int64_t i = toInt(eval(*e.args[0]));
            if (i < 0 || i >= static_cast<int64_t>(var.size))
                JamFail(JAMC_BOUNDS_ERROR, line_);
            return var.isBoolean ? Boolean(GetBit(var.bits, static_cast<size_t>(i))) : Integer(var.ints[i]);
        }
        case ExprKind::Slice: {
            const JamVariable& var = variable(e.name);
            size_t lo = 0;
            const size_t n = sliceRange(e, var, lo);
            JamValue v;
            v.kind = JamValue::Bits;
            v.nbits = n;
            v.bits.assign((n + 7) / 8, 0);
            for (size_t i = 0; i < n; ++i)
                SetBit(v.bits.data(), i, GetBit(var.bits, lo + i));
            return v;
        }
        case ExprKind::Unary: {
            JamValue a = eval(*e.args[0]);
            if (e.name == "!")
                return Boolean(!truthy(a));
            if (e.name == "-")
                return Integer(checked(-toInt(a)));
            if (a.kind == JamValue::Bits && a.nbits > 1) {
                for (auto& b : a.bits)
                    b = static_cast<uint8_t>(~b);
                if (a.nbits % 8)
                    a.bits.back() = static_cast<uint8_t>(a.bits.back() & ((1u << (a.nbits % 8)) - 1));
                return a;
            }
            if (a.kind == JamValue::Bits)
                return Boolean(!truthy(a));
            return Integer(~toInt(a));
        }
        case ExprKind::Binary:
            return evalBinary(e);
        case ExprKind::Call:
            return evalCall(e);
    }
    JamFail(JAMC_INTERNAL_ERROR, line_);
}

JamValue JamInterpreter::evalBinary(const Expr& e)
{
    const std::string& op = e.name;
    if (op == "&&" || op == "||") {
        const bool a = truthy(eval(*e.args[0]));
        if (op == "&&" ? !a : a)
            return Boolean(a);
        return Boolean(truthy(eval(*e.args[1])));
    }
    const JamValue a = eval(*e.args[0]);
    const JamValue b = eval(*e.args[1]);
    const bool bothBits = a.kind == JamValue::Bits && b.kind == JamValue::Bits;
    if ((op == "==" || op == "!=") && bothBits && (a.nbits > 1 || b.nbits > 1)) {
        if (a.nbits != b.nbits)
            JamFail(JAMC_TYPE_MISMATCH, line_);
        return Boolean((a.bits == b.bits) == (op == "=="));
    }
    if ((op == "&" || op == "|" || op == "^") && bothBits && a.nbits == b.nbits) {
        JamValue r = a;
        for (size_t i = 0; i < r.bits.size(); ++i) {
            const uint8_t x = a.bits[i], y = b.bits[i];
            r.bits[i] = static_cast<uint8_t>(op == "&" ? x & y : op == "|" ? x | y : x ^ y);
        }
        return r;
    }
    const int64_t x = toInt(a);
    const int64_t y = toInt(b);
    if (op == "==")
        return Boolean(x == y);
    if (op == "!=")
        return Boolean(x != y);
    if (op == "<")
        return Boolean(x < y);
    if (op == "<=")
        return Boolean(x <= y);
    if (op == ">")
        return Boolean(x > y);
    if (op == ">=")
        return Boolean(x >= y);
    if (op == "&")
        return Integer(x & y);
    if (op == "|")
        return Integer(x | y);
    if (op == "^")
        return Integer(x ^ y);
    if (op == "+")
        return Integer(checked(x + y));
    if (op == "-")
        return Integer(checked(x - y));
    if (op == "*")
        return Integer(checked(x * y));
    if (op == "/" || op == "%") {
        if (y == 0)
            JamFail(JAMC_DIVIDE_BY_ZERO, line_);
        return Integer(checked(op == "/" ? x / y : x % y));
    }
    if (op == "<<" || op == ">>") {
        const auto word = static_cast<uint32_t>(static_cast<int32_t>(x));
        if (y < 0 || y >= 32)
            return Integer(op == ">>" && static_cast<int32_t>(word) < 0 ? -1 : 0);
        if (op == "<<")
            return Integer(static_cast<int32_t>(word << y));
        return Integer(static_cast<int32_t>(word) >> y);
    }
    JamFail(JAMC_INTERNAL_ERROR, line_);
}

JamValue JamInterpreter::evalCall(const Expr& e)
{
    const JamValue a = eval(*e.args[0]);
    const std::string& f = e.name;
    if (f == "BOOL")
        return Boolean(truthy(a));
    if (f == "CHR$") {
        JamValue v;
        v.kind = JamValue::Str;
        v.str.assign(1, static_cast<char>(toInt(a) & 0xFF));
        return v;
    }
    const int64_t x = toInt(a);
    if (f == "ABS")
        return Integer(checked(x < 0 ? -x : x));
    if (f == "LOG2") {
        if (x <= 0)
            JamFail(JAMC_BOUNDS_ERROR, line_);
        int64_t n = 0;
        while ((int64_t{1} << n) < x)
            ++n;
        return Integer(n);
    }
    if (f == "SQRT") {
        if (x < 0)
            JamFail(JAMC_BOUNDS_ERROR, line_);
        int64_t r = 0;
        while ((r + 1) * (r + 1) <= x)
            ++r;
        return Integer(r);
    }
    return Integer(x);  // INT, CEIL, FLOOR of an integer
}

void JamInterpreter::assign(const Expr& target, const JamValue& v)
{
    JamVariable& var = variable(target.name);
    auto fromValue = [&](uint8_t* data, size_t offset, size_t length) {
        if (v.kind == JamValue::Bits && v.nbits == length) {
            for (size_t i = 0; i < length; ++i)
                SetBit(data, offset + i, GetBit(v.bits.data(), i));
        } else if (v.kind == JamValue::Int || (v.kind == JamValue::Bits && v.nbits <= 32)) {
            const auto word = static_cast<uint64_t>(toInt(v));
            for (size_t i = 0; i < length; ++i)
                SetBit(data, offset + i, i < 64 && ((word >> i) & 1));
        } else {
            JamFail(JAMC_TYPE_MISMATCH, line_);
        }
    };
    switch (target.kind) {
        case ExprKind::Var:
            if (!var.isArray) {
                if (var.isBoolean)
                    var.boolValue = truthy(v);
                else
                    var.intValue = static_cast<int32_t>(checked(toInt(v)));
            } else if (var.isBoolean) {
                fromValue(var.bits, 0, var.size);
            } else {
                JamFail(JAMC_TYPE_MISMATCH, line_);
            }
            return;
        case ExprKind::Index: {
            if (!var.isArray)
                JamFail(JAMC_TYPE_MISMATCH, line_);
            const int64_t i = toInt(eval(*target.args[0]));
            if (i < 0 || i >= static_cast<int64_t>(var.size))
                JamFail(JAMC_BOUNDS_ERROR, line_);
            if (var.isBoolean)
                SetBit(var.bits, static_cast<size_t>(i), truthy(v));
            else
                var.ints[i] = static_cast<int32_t>(checked(toInt(v)));
            return;
        }
        case ExprKind::Slice: {
            size_t lo = 0;
            const size_t n = sliceRange(target, var, lo);
            fromValue(var.bits, lo, n);
            return;
        }
        default:
            JamFail(JAMC_SYNTAX_ERROR, line_);
    }
}

JamInterpreter::BitView JamInterpreter::bitsOf(const Expr& e, JamValue& holder)
{
    // Whole arrays and slices are read in place: configuration data runs to megabits.
    if (e.kind == ExprKind::Var || e.kind == ExprKind::Slice) {
        const JamVariable& var = variable(e.name);
        if (var.isArray && var.isBoolean) {
            BitView view{var.bits, 0, var.size};
            if (e.kind == ExprKind::Slice)
                view.length = sliceRange(e, var, view.offset);
            return view;
        }
    }
    holder = eval(e);
    if (holder.kind == JamValue::Int) {
        const auto word = static_cast<uint32_t>(static_cast<int32_t>(holder.i));
        holder.kind = JamValue::Bits;
        holder.nbits = 32;
        holder.bits = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                       static_cast<uint8_t>(word >> 24)};
    }
    if (holder.kind != JamValue::Bits)
        JamFail(JAMC_TYPE_MISMATCH, line_);
    return BitView{holder.bits.data(), 0, holder.nbits};
}

}  // namespace trv::stapl
