#include "updater/app/CommandLine.h"

#include "updater/common/LastErrorText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace trv::upd {
namespace {

bool ParseInt(const char* text, int& value)
{
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text)))
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

std::string Lower(const char* s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Walk {
    int argc;
    const char* const* argv;
    UpdaterOptions& o;
    bool seenBus = false, seenSlot = false, seenFunc = false, seenFile = false, seenDtid = false;

    // Returns the index of the next argument; past argc ends the walk.
    int ParseOption(int i)
    {
        const std::string name = Lower(argv[i]);
        const int end = argc + 1;
        if (name == "-v") {
            o.versionOnly = true;
            o.missing &= ~kMissingBus;
            return i + 1;
        }
        bool* seen = nullptr;
        const char* duplicate = nullptr;
        if (name == "-bus") {
            seen = &seenBus;
            duplicate = "Duplicate -bus argument, ";
        } else if (name == "-slot") {
            seen = &seenSlot;
            duplicate = "Duplicate -slot argument, ";
        } else if (name == "-func") {
            seen = &seenFunc;
            duplicate = "Duplicate -func argument, ";
        } else if (name == "-f") {
            seen = &seenFile;
            duplicate = "Duplicate -f argument, ";
        } else if (name == "-dtid") {
            seen = &seenDtid;
            duplicate = "Duplicate -dtid argument, ";
        } else if (name != "-hb") {
            SetLastErrorText("Unsupported Option '%s', ", name.c_str());
            return end;
        }
        if (i + 1 >= argc) {
            SetLastErrorText("Parameter(s) missing, ");
            // A trailing -hb only loses the progress receiver; a required
            // option without its value is refused even after a full line.
            return seen ? Refuse() : end;
        }
        if (seen && *seen) {
            SetLastErrorText("%s", duplicate);
            return end;
        }
        if (seen)
            *seen = true;
        const char* value = argv[i + 1];
        if (name == "-bus") {
            TakeAddress(value, o.bus, "-bus");
            o.missing &= ~kMissingBus;
        } else if (name == "-slot") {
            TakeAddress(value, o.slot, "-slot");
            o.missing &= ~kMissingSlot;
        } else if (name == "-func") {
            TakeAddress(value, o.function, "-func");
            o.missing &= ~kMissingFunction;
        } else if (name == "-f") {
            o.packagePath = value;
            o.missing &= ~kMissingFile;
        } else if (name == "-dtid") {
            if (!ParseInt(value, o.devTypeId))
                o.devTypeId = 0;
            o.missing &= ~kMissingDevType;
            if (o.devTypeId < 3 || o.devTypeId > 5)
                SetLastErrorText("Supported device types are TRV-04 DP (3), TRV-04 LVDS (4), TRV-04 KSTO (5)\r\n");
        } else {
            if (!ParseInt(value, o.progressHandle))
                o.progressHandle = 0;
        }
        return i + 2;
    }

    // Ends the walk; the command line is refused even when every required
    // option was given before the fault.
    int Refuse()
    {
        refused = true;
        return argc + 1;
    }

    void TakeAddress(const char* value, int& field, const char* option)
    {
        if (ParseInt(value, field))
            return;
        field = -1;
        if (!o.badAddress)
            badAddressText = std::string("Invalid ") + option + " argument '" + value + "', ";
        o.badAddress = true;
    }

    std::string badAddressText;
    bool refused = false;
};

}  // namespace

bool ParseCommandLine(int argc, const char* const argv[], UpdaterOptions& options)
{
    options = UpdaterOptions{};
    ClearLastErrorText();
    Walk walk{argc, argv, options, false, false, false, false, false, {}};
    if (argc - 1 >= 2) {
        int i = 1;
        while (i < argc)
            i = walk.ParseOption(i);
    }
    if (walk.refused)
        return false;
    if (options.missing != 0) {
        if (LastErrorText().empty())
            SetLastErrorText("Missing arguments (%d), ", options.missing);
        return false;
    }
    if (options.badAddress) {
        SetLastErrorText("%s", walk.badAddressText.c_str());
        return false;
    }
    return true;
}

}  // namespace trv::upd
