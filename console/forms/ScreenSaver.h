#pragma once
#include <memory>
#include <optional>

namespace trv::console {

// The desktop's screen saver, held off while the console shows live video.
class ScreenSaver {
public:
    virtual ~ScreenSaver() = default;
    // The idle time before the saver starts, in seconds (0: off); none when
    // it cannot be read.
    virtual std::optional<int> TimeoutSeconds() = 0;
    // Counts as user activity: the saver's idle time starts again.
    virtual void Poke() = 0;
};

// The X11 screen saver when the console runs on X11; otherwise one that reads
// nothing and does nothing.
std::unique_ptr<ScreenSaver> MakeDesktopScreenSaver();

// How often to poke the saver: half its time-out, at most 65 s; 30 s when the
// time-out is unknown or the saver is off.
int ScreenSaverTimerInterval(std::optional<int> timeoutSeconds);

}  // namespace trv::console
