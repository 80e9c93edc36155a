#include "updater/stapl/JamMain.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "updater/common/LastErrorText.h"
#include "updater/common/PlayerInterface.h"

namespace trv::stapl {
namespace {

constexpr size_t kMaxInitValues = 9;

struct Arguments {
    std::string action;
    std::vector<std::string> initList;
    bool help = false;
    bool haveProgram = false;
    bool resetJtag = true;
    long workspace = 0;
};

const char* SkipQuote(const char* s)
{
    return *s == '"' ? s + 1 : s;
}

Arguments Parse(int argc, const char* const argv[])
{
    Arguments a;
    auto illegal = [&a](const char* arg) {
        upd::SetLastErrorText("Illegal argument: \"%s\"\n", arg);
        a.help = true;
    };
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') {
            if (a.haveProgram)
                illegal(arg);
            a.haveProgram = true;
            continue;
        }
        const char* value = arg + 2;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
            case 'a':
                a.action = SkipQuote(value);
                break;
            case 'd':
                if (a.initList.size() >= kMaxInitValues)
                    illegal(arg);
                else
                    a.initList.emplace_back(SkipQuote(value));
                break;
            case 'h':
                a.help = true;
                break;
            case 'm': {
                char* end = nullptr;
                errno = 0;
                const long size = std::strtol(value, &end, 10);
                if (end == value || *end != '\0' || size <= 0 || errno == ERANGE || size > 0x7FFFFFFFL)
                    illegal(arg);
                else
                    a.workspace = size;
                break;
            }
            case 'r':
                a.resetJtag = false;
                break;
            default:
                illegal(arg);
                break;
        }
    }
    return a;
}

// Closes the port if the run opened it, also when the port raised.
struct PortCloser {
    StaplHost& host;
    ~PortCloser()
    {
        try {
            host.closePort();
        } catch (...) {
        }
    }
};

}  // namespace

void ReportJamResult(const std::string& action, const JamResult& r)
{
    if (r.status != JAMC_SUCCESS) {
        if (r.formatVersion == 2 && r.status == JAMC_ACTION_NOT_FOUND) {
            if (action.empty())
                upd::SetLastErrorText("Error: no action specified for Jam file.\nProgram terminated.\n");
            else
                upd::SetLastErrorText("Error: action \"%s\" is not supported for this Jam file.\nProgram terminated.\n",
                                      action.c_str());
        } else if (const char* text = JamStatusText(r.status)) {
            upd::SetLastErrorText("Error on line %ld: %s.\nProgram terminated.\n", r.errorLine, text);
        } else {
            upd::SetLastErrorText("Unknown error code %ld\n", static_cast<long>(r.status));
        }
    } else if (r.exitCode != 0) {
        upd::SetLastErrorText("Exit code = %d... %s\n", r.exitCode, JamExitCodeText(r.formatVersion, r.exitCode));
    }
}

int JamMainWith(int argc, const char* const argv[], const uint8_t* program, size_t size, const JamLimits& limits,
                const std::function<void(StaplHost&)>& prepare)
{
    const Arguments args = Parse(argc, argv);
    if (args.help || !args.haveProgram)
        return 1;

    std::unique_ptr<char[]> workspace;
    if (args.workspace > 0) {
        workspace.reset(new (std::nothrow) char[static_cast<size_t>(args.workspace)]);
        if (!workspace) {
            upd::SetLastErrorText("Error: can't allocate memory (%d Kbytes)\n",
                                  static_cast<int>(args.workspace / 1024));
            return 1;
        }
    }
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!copy) {
        upd::SetLastErrorText("Error: can't allocate memory (%d Kbytes)\n", static_cast<int>(size / 1024));
        return 1;
    }
    if (size)
        std::copy(program, program + size, copy.get());

    StaplHost host(copy.get(), size, CurrentBusyLoop());
    if (prepare)
        prepare(host);
    PortCloser closer{host};
    host.calibrate();

    uint16_t expected = 0, actual = 0;
    if (JamCheckCrc(host, static_cast<long>(size), &expected, &actual) == JAMC_CRC_ERROR) {
        // A program whose text does not match its CRC may be damaged: it is
        // reported and never driven onto the chain.
        upd::SetLastErrorText("CRC mismatch: expected %04X, actual %04X\n", expected, actual);
        return 0;
    }
    const JamResult r = JamExecute(host, static_cast<long>(size), workspace.get(), args.workspace, args.action,
                                   args.initList, args.resetJtag, limits);
    ReportJamResult(args.action, r);
    return 0;
}

int jam_main(int argc, const char* const argv[], const uint8_t* program, size_t size)
{
    return JamMainWith(argc, argv, program, size, JamLimits{}, {});
}

}  // namespace trv::stapl

namespace trv::upd {

void InstallStaplPlayer()
{
    SetPlayerMain(&trv::stapl::jam_main);
}

}  // namespace trv::upd
