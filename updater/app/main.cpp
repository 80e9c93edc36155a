#include "updater/app/UpdateSequence.h"
#include "updater/common/PlayerInterface.h"

#include "device/update/UpdaterLaunch.h"
#include "sim/core/Bench.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The program that started the updater waits for it; when that program ends,
// so does the update: an orphan would go on programming a card that nobody
// holds any more. The kernel sends the signal from now on; a starter that is
// gone already shows as a parent other than the one it named.
bool TieToStarter()
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return true;
    const char* starter = std::getenv(trv::dev::kUpdaterParentVariable);
    return !starter || !*starter || std::to_string(getppid()) == starter;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!TieToStarter()) {
        std::fprintf(stderr, "The program that started the update has ended; nothing was programmed\n");
        return 255;
    }
#if TRV_HAVE_STAPL
    trv::upd::InstallStaplPlayer();
#endif
    // A progress receiver that goes away must not end an update half done.
    std::signal(SIGPIPE, SIG_IGN);
    // The card model is the PCI-bridge kit's only back end.
    sim::UseBenchFromEnvironment();
    // No window: every error box goes to standard error.
    return trv::upd::RunUpdater(argc, argv,
                                [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
}
