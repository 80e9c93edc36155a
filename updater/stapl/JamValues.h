#pragma once
#include <cctype>
#include <string>

#include "updater/stapl/JamInterpreter.h"

namespace trv::stapl {

// Small value makers shared by the interpreter's files.
inline JamValue Boolean(bool b)
{
    JamValue v;
    v.kind = JamValue::Bits;
    v.nbits = 1;
    v.bits.assign(1, b ? 1 : 0);
    return v;
}

inline JamValue Integer(int64_t i)
{
    JamValue v;
    v.i = i;
    return v;
}

inline std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline int PadIndex(PadKind k)
{
    return static_cast<int>(k);
}

}  // namespace trv::stapl
