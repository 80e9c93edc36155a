#include "device/core/AsyncProcessThread.h"

#include "device/core/ErrorConversion.h"

AsyncProcessThread::AsyncProcessThread(Callback callback, std::string name)
    : callback_(std::move(callback)), thread_(std::move(name))
{
}

AsyncProcessThread::~AsyncProcessThread()
{
    thread_.requestStop();
    startEvent_.interrupt();
    thread_.join();
}

void AsyncProcessThread::Start()
{
    thread_.start([this] { Run(); });
}

void AsyncProcessThread::Run()
{
    while (!thread_.stopRequested()) {
        if (startEvent_.wait(kWaitSliceMs) != trv::WaitResult::Signalled)
            continue;
        // A raising callback must not take the process down with this thread;
        // its code becomes the request's result.
        int code = CallConverted([&] {
            if (callback_)
                callback_(request_);
            return 0;
        });
        if (code != 0)
            request_.result = code;
        doneEvent_.set();
    }
}
