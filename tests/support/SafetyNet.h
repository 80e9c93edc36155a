#pragma once
#include <chrono>

namespace testsupport {

// How long a test waits for an event before it fails instead of hanging: far
// beyond any expected path, sanitizers and two loaded cores included. Never
// the expected path itself.
inline constexpr std::chrono::minutes kSafetyNet{2};

}  // namespace testsupport
