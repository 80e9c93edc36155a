// stapl_run: runs a STAPL file through the player against the card model's
// JTAG chain (one FPGA of the default chain), for tests and for trying
// vendor-generated programs. Standard output carries the program's messages,
// the closing status and every device's CONF_DONE.
//
//   stapl_run [--crc] [-aACTION] [-dNAME=VALUE]... [--dr-log FILE] FILE
//
// FILE must be a regular file of at most 32 MiB; anything else ends the run
// with a message and exit code 2.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/file/RegularFile.h"
#include "sim/jtag/JtagChain.h"
#include "tests/updater/support/ChainBridge.h"
#include "updater/common/LastErrorText.h"
#include "updater/jtag/JtagPort.h"
#include "updater/stapl/JamPlayer.h"
#include "updater/jtag/TapState.h"
#include "updater/stapl/StaplHost.h"

namespace {

using namespace trv::stapl;
using trv::upd::TapState;

// Far above a configuration program of the largest parts; the player keeps
// the whole program in memory.
constexpr size_t kMaxProgramBytes = size_t{32} << 20;

// The program's bytes, or false with the reason in `error`. The name comes
// from the user: a named pipe would block the open and the read, a device
// such as /dev/zero never ends and a folder cannot be read, so only a
// regular file is taken, and never read past the cap (it may grow meanwhile).
bool ReadProgram(const std::string& path, std::vector<uint8_t>& program, std::string& error)
{
    trv::FileRefusal refusal = trv::FileRefusal::None;
    const int fd = trv::OpenRegularFile(path, refusal);
    if (refusal == trv::FileRefusal::NotRegular) {
        error = trv::NotRegularFileText(path);
        return false;
    }
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    const std::string tooLarge = "'" + path + "' is larger than " + std::to_string(kMaxProgramBytes >> 20) + " MiB";
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxProgramBytes) {
        ::close(fd);
        error = tooLarge;
        return false;
    }
    program.assign(static_cast<size_t>(st.st_size) + 1, 0);
    size_t used = 0;
    for (;;) {
        if (used == program.size()) {
            if (used > kMaxProgramBytes)
                break;
            program.resize(std::min(used * 2 + 4096, kMaxProgramBytes + 1));
        }
        const ssize_t n = ::read(fd, program.data() + used, program.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read '" + path + "': " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    if (used > kMaxProgramBytes) {
        error = tooLarge;
        return false;
    }
    program.resize(used);
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: stapl_run [--crc] [-aACTION] [-dNAME=VALUE]... [--dr-log FILE] FILE\n");
    return 2;
}

// Collects the TDI bits of each Shift-DR stay and writes them as one line:
// the length, a space and the bits in hexadecimal, first bit lowest.
class DrLog {
public:
    explicit DrLog(std::FILE* out) : out_(out) {}

    void clock(int tms, int tdi)
    {
        if (state_ == TapState::SHIFT_DR)
            bits_.push_back(tdi ? 1 : 0);
        const TapState next = NextTapState(state_, tms);
        if (state_ == TapState::SHIFT_DR && next != TapState::SHIFT_DR)
            flush();
        state_ = next;
    }

private:
    void flush()
    {
        std::string hex;
        const size_t digits = (bits_.size() + 3) / 4;
        for (size_t d = digits; d-- > 0;) {
            int v = 0;
            for (int b = 0; b < 4; ++b)
                if (d * 4 + b < bits_.size() && bits_[d * 4 + b])
                    v |= 1 << b;
            hex.push_back("0123456789ABCDEF"[v]);
        }
        std::fprintf(out_, "%zu %s\n", bits_.size(), hex.c_str());
        bits_.clear();
    }

    std::FILE* out_;
    // The player leaves the unknown state with five TMS-high clocks, which
    // brings this tracker into step as well.
    TapState state_ = TapState::RESET;
    std::vector<uint8_t> bits_;
};

int Run(int argc, char** argv)
{
    bool crcOnly = false;
    std::string action;
    std::vector<std::string> init;
    const char* drLogPath = nullptr;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--crc") == 0)
            crcOnly = true;
        else if (std::strcmp(a, "--dr-log") == 0 && i + 1 < argc)
            drLogPath = argv[++i];
        else if (std::strncmp(a, "-a", 2) == 0)
            action = a + 2;
        else if (std::strncmp(a, "-d", 2) == 0)
            init.emplace_back(a + 2);
        else if (a[0] != '-' && !path)
            path = a;
        else
            return Usage();
    }
    if (!path)
        return Usage();
    std::vector<uint8_t> program;
    std::string error;
    if (!ReadProgram(path, program, error)) {
        std::fprintf(stderr, "stapl_run: %s\n", error.c_str());
        return 2;
    }

    StaplHost host(program.data(), program.size(), CurrentBusyLoop());
    if (crcOnly) {
        uint16_t expected = 0, actual = 0;
        const int status = JamCheckCrc(host, static_cast<long>(program.size()), &expected, &actual);
        std::printf("CRC expected %04X actual %04X\n", expected, actual);
        return status == JAMC_SUCCESS ? 0 : 1;
    }

    std::FILE* drLog = nullptr;
    if (drLogPath) {
        drLog = std::fopen(drLogPath, "w");
        if (!drLog) {
            std::fprintf(stderr, "stapl_run: cannot write %s\n", drLogPath);
            return 2;
        }
    }
    DrLog log(drLog);
    host.onMessage = [](const char* text) { std::printf("%s\n", text); };
    // Standard output carries only the program's messages and the closing
    // status line; exports and the error text go to standard error.
    host.onExport = [](const char* key, long value) { std::fprintf(stderr, "export %s = %ld\n", key, value); };
    if (drLog)
        host.onClock = [&log](int tms, int tdi) { log.clock(tms, tdi); };

    ::sim::JtagChain chain;
    trv::upd::test::ScopedChainBridge bridge(chain);
    trv::upd::SetPortAddress(0, 0, 0);
    host.calibrate();
    JamResult r;
    try {
        r = JamExecute(host, static_cast<long>(program.size()), nullptr, 0, action, init, true);
        host.closePort();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stapl_run: %s\n", e.what());
        if (drLog)
            std::fclose(drLog);
        return 2;
    }
    if (drLog)
        std::fclose(drLog);
    if (r.status != JAMC_SUCCESS)
        std::fprintf(stderr, "error on line %ld: %s\n", r.errorLine,
                     JamStatusText(r.status) ? JamStatusText(r.status) : "?");
    std::printf("status %d exit %d\n", r.status, r.exitCode);
    for (size_t d = 0; d < chain.deviceCount(); ++d)
        std::printf("device %zu CONF_DONE %d\n", d, chain.device(d).confDone() ? 1 : 0);
    return r.status == JAMC_SUCCESS && r.exitCode == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    // Whatever goes wrong ends the run with a message and an exit code.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stapl_run: %s\n", e.what());
        return 2;
    }
}
