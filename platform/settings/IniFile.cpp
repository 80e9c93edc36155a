#include "platform/settings/IniFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <unistd.h>

#include "platform/file/RegularFile.h"

namespace trv {
namespace {

std::string_view Trim(std::string_view s)
{
    const char* blanks = " \t\r\n";
    auto b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return {};
    auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string MakeKey(std::string_view section, std::string_view key)
{
    return Lower(Trim(section)) + '\n' + Lower(Trim(key));
}

}  // namespace

IniFile IniFile::parse(std::string_view text)
{
    IniFile ini;
    std::optional<std::string> section;
    while (!text.empty()) {
        auto eol = text.find('\n');
        std::string_view line = Trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            auto close = line.find(']');
            if (close == std::string_view::npos)
                section.reset();
            else
                section = std::string(line.substr(1, close - 1));
            continue;
        }
        auto eq = line.find('=');
        if (!section || eq == std::string_view::npos || Trim(line.substr(0, eq)).empty())
            continue;
        // The first occurrence wins, as with the Windows profile functions.
        ini.values_.emplace(MakeKey(*section, line.substr(0, eq)), std::string(Trim(line.substr(eq + 1))));
    }
    return ini;
}

IniFile IniFile::load(const std::string& path, std::size_t maxBytes)
{
    FileRefusal refusal;
    const int fd = OpenRegularFile(path, refusal);
    if (fd < 0)
        return {};
    std::string text;
    char chunk[4096];
    bool whole = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) {
            whole = false;
            break;
        }
    }
    ::close(fd);
    return whole ? parse(text) : IniFile{};
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    auto it = values_.find(MakeKey(section, key));
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

int IniFile::integer(std::string_view section, std::string_view key, int defaultValue) const
{
    auto text = value(section, key);
    if (!text || text->empty())
        return defaultValue;
    const char* begin = text->c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return defaultValue;
    if (!Trim(std::string_view(end)).empty())
        return defaultValue;
    return static_cast<int>(v);
}

}  // namespace trv
