#pragma once
#include <chrono>

namespace testsupport {

// How long a test waits for an event before it fails instead of hanging: far
// beyond any expected path, sanitizers and two loaded cores included. Never
// the expected path itself.
inline constexpr std::chrono::minutes kSafetyNet{2};
// The same in milliseconds, for waits that take a count.
inline constexpr int kSafetyNetMs = static_cast<int>(std::chrono::milliseconds(kSafetyNet).count());

}  // namespace testsupport
