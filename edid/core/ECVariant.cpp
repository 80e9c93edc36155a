#include "edid/core/ECVariant.h"

#include "edid/core/ECFormat.h"

#include <cmath>

namespace {

// Truncation toward zero that stays defined for values no int32 can hold.
int32_t TruncateToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

}  // namespace

void ECVariant::SetInt(int32_t v)
{
    Int = v;
    Real = v;
    Text = ECFormat("%i", v);
}

void ECVariant::SetUnsigned(uint32_t v)
{
    Int = static_cast<int32_t>(v);
    Real = v;
    Text = ECFormat("%u", v);
}

void ECVariant::SetBool(uint8_t b)
{
    SetInt(b == 1 ? 1 : 0);
}

void ECVariant::SetReal(double x)
{
    Int = TruncateToInt(x);
    Real = x;
    Text = ECFormat("%g", x);
}

void ECVariant::SetText(const std::string& s)
{
    Int = ECLeadingInt(s);
    Real = ECLeadingReal(s);
    Text = s;
}

void ECVariant::SetIntNoText(int32_t v)
{
    Int = v;
    Real = 0.0;
    Text.clear();
}

ECVariant ECVariant::OfInt(int32_t v)
{
    ECVariant r;
    r.SetInt(v);
    return r;
}

ECVariant ECVariant::OfUnsigned(uint32_t v)
{
    ECVariant r;
    r.SetUnsigned(v);
    return r;
}

ECVariant ECVariant::OfBool(uint8_t b)
{
    ECVariant r;
    r.SetBool(b);
    return r;
}

ECVariant ECVariant::OfReal(double x)
{
    ECVariant r;
    r.SetReal(x);
    return r;
}

ECVariant ECVariant::OfText(const std::string& s)
{
    ECVariant r;
    r.SetText(s);
    return r;
}
