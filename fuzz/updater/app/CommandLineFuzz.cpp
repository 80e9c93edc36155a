// The updater's command line comes from whoever starts it: any arguments must
// be accepted with a whole set of options or refused with a text to show.
#include "updater/app/CommandLine.h"
#include "updater/common/LastErrorText.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments are separated by NUL bytes, as in /proc/<pid>/cmdline.
    std::vector<std::string> words(1, "TRVFwUpd32");
    words.emplace_back();
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    trv::upd::UpdaterOptions options;
    const bool accepted = trv::upd::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
    if (accepted && (options.missing != 0 || options.badAddress))
        std::abort();
    if (!accepted && trv::upd::LastErrorText().empty())
        std::abort();  // a refusal always says why
    return 0;
}
