#include "engine/core/ConsoleStatus.h"

#include <atomic>

namespace trv {
namespace {

std::atomic<ConsoleStatus*> g_status{nullptr};

}  // namespace

ConsoleStatus* SetConsoleStatus(ConsoleStatus* status) noexcept
{
    return g_status.exchange(status);
}
ConsoleStatus* GetConsoleStatus() noexcept
{
    return g_status.load();
}

}  // namespace trv
