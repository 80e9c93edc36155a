#include "platform/thread/NamedThread.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <pthread.h>

namespace trv {

namespace {

// The name as the kernel keeps it: at most 15 characters.
std::string KernelThreadName(const std::string& name)
{
    return name.substr(0, 15);
}

bool HasThreadNamed(const std::string& name)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    const std::string kept = KernelThreadName(name);
    bool found = false;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string taskName;
        if (std::getline(comm, taskName) && taskName == kept) {
            found = true;
            break;
        }
    }
    closedir(tasks);
    return found;
}

}  // namespace

void SetCurrentThreadName(const std::string& name)
{
    pthread_setname_np(pthread_self(), KernelThreadName(name).c_str());
}

bool WaitForThreadsNamed(const std::string& name, int limitMs)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (HasThreadNamed(name)) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

NamedThread::NamedThread(std::string name) : name_(std::move(name)) {}

NamedThread::~NamedThread()
{
    requestStop();
    join();
}

void NamedThread::start(std::function<void()> body)
{
    if (thread_.joinable())
        return;
    thread_ = std::thread([this, body = std::move(body)] {
        SetCurrentThreadName(name_);
        body();
    });
}

void NamedThread::join()
{
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return;
    }
    thread_.join();
}

}  // namespace trv
