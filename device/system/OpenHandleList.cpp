#include "device/system/OpenHandleList.h"

#include "device/core/EException.h"
#include "trvapi32_errors.h"

OpenHandleList::Use::~Use()
{
    if (list_)
        list_->EndUse(key_);
}

void OpenHandleList::Forget(std::map<const void*, Entry>::iterator it)
{
    const Entry& e = it->second;
    if (!e.listed && !e.busy && e.inFlight == 0)
        entries_.erase(it);
}

OpenHandleList::Use OpenHandleList::Acquire(const void* handle)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        auto it = entries_.find(handle);
        if (it == entries_.end() || !it->second.listed)
            throw EException(ERR_INVALID_HANDLE);
        if (!it->second.closing) {
            ++it->second.inFlight;
            return Use(this, handle, it->second.source);
        }
        changed_.wait(lock);
    }
}

void OpenHandleList::EndUse(const void* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    if (--it->second.inFlight == 0)
        changed_.notify_all();
    Forget(it);
}

bool OpenHandleList::Contains(const void* handle) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(handle);
    return it != entries_.end() && it->second.listed;
}

std::size_t OpenHandleList::Size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& [key, entry] : entries_)
        n += entry.listed ? 1 : 0;
    return n;
}

int OpenHandleList::Open(ApiSource* source)
{
    const void* key = source;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The entry may be dropped and made again while we wait.
        changed_.wait(lock, [&] {
            Entry& e = entries_[key];
            e.source = source;
            return !e.busy;
        });
        entries_[key].busy = true;
    }
    int result = ERR_UNKNOWN_EXCEPTION;
    struct Finish {
        OpenHandleList* self;
        const void* key;
        const int* result;
        ~Finish()
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            auto it = self->entries_.find(key);
            if (*result >= 1)
                it->second.listed = true;
            it->second.busy = false;
            self->changed_.notify_all();
            self->Forget(it);
        }
    } finish{this, key, &result};
    result = source->Open();
    return result;
}

int OpenHandleList::Release(const void* handle)
{
    ApiSource* source = nullptr;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            auto it = entries_.find(handle);
            if (it == entries_.end() || !it->second.listed)
                throw EException(ERR_INVALID_HANDLE);
            if (!it->second.busy)
                break;
            changed_.wait(lock);
        }
        Entry& e = entries_.find(handle)->second;
        e.busy = true;
        e.closing = true;
        source = e.source;
        changed_.wait(lock, [&] { return entries_.find(handle)->second.inFlight == 0; });
    }
    int result = ERR_UNKNOWN_EXCEPTION;
    struct Finish {
        OpenHandleList* self;
        const void* key;
        const int* result;
        ~Finish()
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            auto it = self->entries_.find(key);
            if (*result == 0)
                it->second.listed = false;
            it->second.busy = false;
            it->second.closing = false;
            self->changed_.notify_all();
            self->Forget(it);
        }
    } finish{this, handle, &result};
    result = source->Close();
    return result;
}
