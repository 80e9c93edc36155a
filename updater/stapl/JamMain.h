#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "updater/stapl/JamPlayer.h"
#include "updater/stapl/StaplHost.h"

namespace trv::stapl {

// The command-line-style front end of phase 3: runs an in-memory program
// against the card's JTAG port. Returns 1 when it could not run (help, bad
// arguments, no memory), else 0; every failure of the run itself is left in
// the updater's LastErrorText.
int jam_main(int argc, const char* const argv[], const uint8_t* program, size_t size);

// Leaves the text for a finished run in LastErrorText (nothing for a clean
// exit): status texts, the action messages of format 2, exit-code texts.
void ReportJamResult(const std::string& action, const JamResult& result);

// Test seam: runs like jam_main with player limits and a hook that may set up
// the host (messages, clock observer) before the run.
int JamMainWith(int argc, const char* const argv[], const uint8_t* program, size_t size, const JamLimits& limits,
                const std::function<void(StaplHost&)>& prepare);

}  // namespace trv::stapl
