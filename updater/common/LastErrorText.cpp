#include "updater/common/LastErrorText.h"

#include <cstdarg>
#include <cstdio>

namespace trv::upd {
namespace {

constexpr std::size_t kTextBufferSize = 1024;

std::string& Text()
{
    static std::string text;
    return text;
}

std::string FormatV(const char* format, va_list args)
{
    char buffer[kTextBufferSize];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return std::string();
    return std::string(buffer);
}

}  // namespace

void SetLastErrorText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Text() = FormatV(format, args);
    va_end(args);
}

void ClearLastErrorText()
{
    Text().clear();
}

const std::string& LastErrorText()
{
    return Text();
}

void ThrowFatalError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = FormatV(format, args);
    va_end(args);
    throw UpdaterError("Fatal Error: " + message);
}

}  // namespace trv::upd
