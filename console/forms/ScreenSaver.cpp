#include "console/forms/ScreenSaver.h"

#include <algorithm>

#include <QGuiApplication>

#ifdef TRV_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace trv::console {
namespace {

class NoScreenSaver final : public ScreenSaver {
public:
    std::optional<int> TimeoutSeconds() override { return std::nullopt; }
    void Poke() override {}
};

#ifdef TRV_HAVE_X11
class X11ScreenSaver final : public ScreenSaver {
public:
    explicit X11ScreenSaver(Display* display) : display_(display) {}
    ~X11ScreenSaver() override { XCloseDisplay(display_); }

    std::optional<int> TimeoutSeconds() override
    {
        int timeout = 0, interval = 0, blanking = 0, exposures = 0;
        XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
        return timeout;
    }
    void Poke() override
    {
        XResetScreenSaver(display_);
        XFlush(display_);
    }

private:
    Display* display_;
};
#endif

}  // namespace

std::unique_ptr<ScreenSaver> MakeDesktopScreenSaver()
{
#ifdef TRV_HAVE_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (Display* display = XOpenDisplay(nullptr))
            return std::make_unique<X11ScreenSaver>(display);
#endif
    return std::make_unique<NoScreenSaver>();
}

int ScreenSaverTimerInterval(std::optional<int> timeoutSeconds)
{
    constexpr int kDefault = 30000;
    if (!timeoutSeconds || *timeoutSeconds <= 0)
        return kDefault;
    return static_cast<int>(std::min<long long>(static_cast<long long>(*timeoutSeconds) * 500, 65000));
}

}  // namespace trv::console
