#pragma once
#include "device/core/DeviceModel.h"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>

namespace trv::dev {

// The valid source handles of the API, guarded for use from any thread.
//
// Every call on a handle is counted while it runs (a Use), and the release
// that may close a source first waits until no call on that handle is in
// flight, and keeps new calls waiting until the close is done: a connection
// is never destroyed under a call that is still using it. Opens and
// releases of one source are serialised here, so the list always agrees
// with the sources' open counts.
//
// Lock order: the list's lock is a leaf; it is never held while a source is
// opened, closed or used.
class OpenHandleList {
public:
    // A call in flight on one handle.
    class Use {
    public:
        Use(Use&& other) noexcept : list_(other.list_), key_(other.key_), source_(other.source_)
        {
            other.list_ = nullptr;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Use& operator=(Use&&) = delete;
        ~Use();
        ApiSource* Source() const { return source_; }

    private:
        friend class OpenHandleList;
        Use(OpenHandleList* list, const void* key, ApiSource* source) : list_(list), key_(key), source_(source) {}
        OpenHandleList* list_;
        const void* key_;
        ApiSource* source_;
    };

    OpenHandleList() = default;
    OpenHandleList(const OpenHandleList&) = delete;
    OpenHandleList& operator=(const OpenHandleList&) = delete;

    // Raises EException(ERR_INVALID_HANDLE) unless the handle is open.
    Use Acquire(const void* handle);
    bool Contains(const void* handle) const;
    std::size_t Size() const;

    // Opens the source and lists it once it is open; the source's result.
    int Open(ApiSource* source);
    // Raises EException(ERR_INVALID_HANDLE) unless the handle is open; else
    // closes the source once and unlists it when it closed (result 0).
    int Release(const void* handle);

private:
    struct Entry {
        ApiSource* source = nullptr;
        bool listed = false;
        bool busy = false;     // an open or a release of this source is running
        bool closing = false;  // a release is running: calls wait
        int inFlight = 0;
    };

    void EndUse(const void* key);
    void Forget(std::map<const void*, Entry>::iterator it);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<const void*, Entry> entries_;
};

}  // namespace trv::dev
