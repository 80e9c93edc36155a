#pragma once
#include "platform/sync/AutoResetEvent.h"
#include "platform/thread/NamedThread.h"

#include <cstdint>
#include <functional>
#include <string>

// What the owner asks of the thread (e.g. a firmware update) and what it
// gets back. The owner fills it before Trigger and reads it after DoneEvent.
struct AsyncRequest {
    int32_t length = 0;  // length of text plus 1
    std::string text;
    int32_t result = 0;
};

// One per card: carries out a request on its own thread so the owner can run
// the requests of several cards at once and wait for all of them.
class AsyncProcessThread {
public:
    using Callback = std::function<void(AsyncRequest&)>;

    explicit AsyncProcessThread(Callback callback, std::string name = "AsyncProcess");
    // Ends the thread; a request in progress is finished first.
    ~AsyncProcessThread();
    AsyncProcessThread(const AsyncProcessThread&) = delete;
    AsyncProcessThread& operator=(const AsyncProcessThread&) = delete;

    void Start();
    void Trigger() { startEvent_.set(); }
    AsyncRequest* Request() { return &request_; }
    trv::AutoResetEvent& DoneEvent() { return doneEvent_; }

    static constexpr int kWaitSliceMs = 500;

private:
    void Run();

    Callback callback_;
    AsyncRequest request_;
    trv::AutoResetEvent startEvent_;
    trv::AutoResetEvent doneEvent_;
    trv::NamedThread thread_;
};
