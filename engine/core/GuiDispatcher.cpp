#include "engine/core/GuiDispatcher.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace trv {
namespace {

std::atomic<GuiDispatcher*> g_dispatcher{nullptr};

}  // namespace

void GuiDispatcher::ServeUntil(const std::function<bool()>& done)
{
    // Real time on purpose: this only paces the polling of done(), it limits nothing.
    while (!done()) {
        if (processPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

GuiDispatcher* SetGuiDispatcher(GuiDispatcher* dispatcher) noexcept
{
    return g_dispatcher.exchange(dispatcher);
}
GuiDispatcher* CurrentGuiDispatcher() noexcept
{
    return g_dispatcher.load();
}

}  // namespace trv
