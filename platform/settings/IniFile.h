#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace trv {

// Read-only view of an INI text: "[section]" headers and "key=value" lines.
// Section and key names compare without regard to letter case, as the
// Windows profile functions did; lines starting with ';' or '#' are comments.
// Text before the first header and malformed lines are ignored.
class IniFile {
public:
    static IniFile parse(std::string_view text);
    // Missing or unreadable file: an empty view. Files larger than maxBytes
    // are treated as unreadable, and so is anything but a regular file (a
    // named pipe would wait for good, a device never end).
    static IniFile load(const std::string& path, std::size_t maxBytes = 1 << 20);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // A decimal integer (optional sign, surrounding blanks) that fits an int;
    // anything else gives the default.
    int integer(std::string_view section, std::string_view key, int defaultValue) const;

private:
    std::map<std::string, std::string> values_;  // "section\nkey", both lower-case
};

}  // namespace trv
