#include "MemoryEventEngine.h"

#include <algorithm>
#include <new>

namespace trv::console {

MemoryEventEngine::MemoryEventEngine() : pool_(static_cast<int32_t>(sizeof(LinkEventRecord))) {}

MemoryEventEngine::~MemoryEventEngine() = default;

int MemoryEventEngine::GetEventCount()
{
    std::lock_guard lock(eventLock_);
    return static_cast<int>(events_.size());
}

LinkEventRecord MemoryEventEngine::GetEvent(int index)
{
    std::lock_guard lock(eventLock_);
    if (index < 0 || static_cast<size_t>(index) >= events_.size())
        return LinkEventRecord{};
    return *events_[static_cast<size_t>(index)];
}

void MemoryEventEngine::ClearEvents()
{
    std::lock_guard lock(eventLock_);
    events_.clear();
    pool_.Reset();
}

LinkEventRecord* MemoryEventEngine::AllocEvent()
{
    return new (pool_.Alloc()) LinkEventRecord;
}

void MemoryEventEngine::AddEvent(LinkEventRecord* record)
{
    std::lock_guard lock(eventLock_);
    events_.push_back(record);
}

void MemoryEventEngine::FreeEvent(LinkEventRecord* record)
{
    std::lock_guard lock(eventLock_);
    events_.erase(std::remove(events_.begin(), events_.end(), record), events_.end());
    pool_.Free(record);
}

void MemoryEventEngine::StartCapture()
{
    std::lock_guard lock(requestLock_);
    requested_ = true;
    overflows = 0;  // as the worker counts anew
    ++startRequests_;
}

void MemoryEventEngine::StopCapture()
{
    std::lock_guard lock(requestLock_);
    requested_ = false;
    ++stopRequests_;
}

bool MemoryEventEngine::CaptureRequested() const
{
    std::lock_guard lock(requestLock_);
    return requested_;
}

void MemoryEventEngine::SetEventGrabNotification(EventGrabSlot slot, EventGrabNotification notification)
{
    notifications_[static_cast<size_t>(slot)] = std::move(notification);
}

bool MemoryEventEngine::HasNotification(EventGrabSlot slot) const
{
    return static_cast<bool>(notifications_[static_cast<size_t>(slot)]);
}

void MemoryEventEngine::Notify(EventGrabSlot slot)
{
    // A copy, so that a notification may replace itself.
    const EventGrabNotification n = notifications_[static_cast<size_t>(slot)];
    if (n)
        n();
}

void MemoryEventEngine::Append(uint8_t code, const std::vector<uint8_t>& data, uint64_t timestamp)
{
    Append(MakeRecord(code, data, timestamp));
}

void MemoryEventEngine::Append(const LinkEventRecord& record)
{
    LinkEventRecord* r = AllocEvent();
    *r = record;
    AddEvent(r);
}

void MemoryEventEngine::Step()
{
    const bool requested = CaptureRequested();
    if (requested && !capturing_) {
        if (startFails) {
            std::lock_guard lock(requestLock_);
            requested_ = false;
        } else {
            capturing_ = true;
        }
        Notify(startFails ? EventGrabSlot::CaptureStartFailed : EventGrabSlot::CaptureStarted);
    } else if (!requested && capturing_) {
        capturing_ = false;
        Notify(EventGrabSlot::CaptureStopped);
    }
}

void MemoryEventEngine::OpenSource()
{
    Notify(EventGrabSlot::SourceOpened);
}

void MemoryEventEngine::ReleaseSource()
{
    if (capturing_) {
        capturing_ = false;
        Notify(EventGrabSlot::CaptureStopped);
    }
    Notify(EventGrabSlot::SourceReleased);
}

LinkEventRecord MakeRecord(uint8_t code, const std::vector<uint8_t>& data, uint64_t timestamp,
                           std::optional<uint8_t> dataLength)
{
    LinkEventRecord r;
    r.code = code;
    r.timestamp = timestamp;
    r.dataLength = dataLength.value_or(static_cast<uint8_t>(data.size()));
    std::copy_n(data.begin(), std::min(data.size(), r.data.size()), r.data.begin());
    return r;
}

}  // namespace trv::console
