#pragma once
#include "updater/stapl/JamStatus.h"

namespace trv::stapl {

// Raised inside the player and turned into a status and an error line at its
// entry points; host exceptions pass through untouched.
struct JamError {
    int status;
    long line;
};

[[noreturn]] inline void JamFail(int status, long line)
{
    throw JamError{status, line};
}

}  // namespace trv::stapl
