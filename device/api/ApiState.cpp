#include "device/api/ApiState.h"

#include "device/core/Mutex.h"
#include "device/core/ErrorConversion.h"

#include <atomic>

namespace {

// Read by every call without the API mutex, hence atomic.
std::atomic<SystemManager*> g_manager{nullptr};

Mutex& ApiMutex()
{
    static Mutex mutex;
    return mutex;
}

}  // namespace

SystemManager* CurrentManager() noexcept
{
    return g_manager.load(std::memory_order_acquire);
}

int ApiInitialize() noexcept
{
    MutexRequest lock(&ApiMutex());
    if (g_manager.load())
        return ERR_NONE;
    return CallConverted([] {
        // A failing construction has taken its partial model down already.
        auto* manager = new SystemManager();
        g_manager.store(manager, std::memory_order_release);
        return ERR_NONE;
    });
}

void ApiUninitialize() noexcept
{
    MutexRequest lock(&ApiMutex());
    SystemManager* manager = g_manager.exchange(nullptr);
    // The teardown of the cards must not escape through the C boundary.
    CallConverted([manager] {
        delete manager;
        return 0;
    });
}
