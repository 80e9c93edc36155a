#pragma once
// Runs the outside edid-decode tool with -c on bytes built by a test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace edidtest {

constexpr const char* kEdidDecodeTool = "/usr/bin/edid-decode";

inline bool EdidDecodeInstalled()
{
    return access(kEdidDecodeTool, X_OK) == 0;
}

// What a command made of fixed text printed on its standard output.
inline std::string ReadCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The tool's table of every VIC it knows.
inline std::string EdidDecodeListVics()
{
    return ReadCommand(std::string(kEdidDecodeTool) + " --list-vics");
}

// What the tool printed for the bytes ("" when they could not be written).
inline std::string EdidDecodeCheck(const std::vector<uint8_t>& edid)
{
    char path[] = "/tmp/edid-check-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    const bool written = write(fd, edid.data(), edid.size()) == static_cast<ssize_t>(edid.size());
    close(fd);
    std::string out;
    // The path is ours (mkstemp), made of fixed characters only.
    if (written)
        out = ReadCommand(std::string(kEdidDecodeTool) + " -c " + path + " 2>&1");
    unlink(path);
    return out;
}

}  // namespace edidtest
