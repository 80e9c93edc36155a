#include "updater/app/UpdateSequence.h"
#include "updater/common/PlayerInterface.h"

#include "sim/core/Bench.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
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
