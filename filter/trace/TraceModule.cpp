#include "filter/trace/TraceModule.h"

#include "filter/trace/DebugTrace.h"
#include "filter/trace/TraceRecord.h"
#include "platform/clock/Sleeper.h"

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>

namespace trv::filter::trace_module {

namespace {

std::atomic<bool> g_enabled{false};

std::mutex& ClientLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<DebugTrace>& Client()
{
    static std::shared_ptr<DebugTrace> client;
    return client;
}

std::shared_ptr<DebugTrace> CurrentClient()
{
    std::lock_guard<std::mutex> guard(ClientLock());
    return Client();
}

}  // namespace

bool Enabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

std::string Attach(const char* channel)
{
    std::lock_guard<std::mutex> guard(ClientLock());
    if (Client())
        return {};
    std::string refusal;
    std::shared_ptr<DebugTrace> client = DebugTrace::Open(channel, &refusal);
    if (!client)
        return refusal;
    Client() = std::move(client);
    g_enabled.store(true);
    return {};
}

void Detach()
{
    std::shared_ptr<DebugTrace> client;
    {
        std::lock_guard<std::mutex> guard(ClientLock());
        client = std::move(Client());
        Client().reset();
        g_enabled.store(false);
    }
    if (client)
        client->Close();
}

void Write(const void* object, const char* function, const char* file, uint32_t line, const char* format, ...)
{
    const uint32_t counter = TickCountMs();
    const uint32_t threadId = CurrentThreadId();
    std::shared_ptr<DebugTrace> client = CurrentClient();
    if (!client)
        return;
    va_list args;
    va_start(args, format);
    uint8_t* record = client->ReserveV(format, args);
    va_end(args);
    // The ring field holds 32 bits; the low half of the address identifies the object.
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
    client->Complete(record, address, threadId, counter, trace_layout::kKindMessage, function, file, line);
}

}  // namespace trv::filter::trace_module
