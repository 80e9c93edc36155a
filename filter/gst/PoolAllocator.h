#pragma once
#include "filter/core/StreamConfig.h"

#include <gst/gst.h>

namespace trv::filter {

// Grants the pin's sample request as a GStreamer buffer pool of the stream's
// caps; the element hands the pool to its base class.
class PoolAllocator final : public SampleAllocator {
public:
    explicit PoolAllocator(GstCaps* caps) : caps_(caps) {}
    ~PoolAllocator() override;
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override;

    // The configured pool (a new reference), or nullptr.
    GstBufferPool* TakePool();
    guint size() const { return size_; }
    guint MinBuffers() const { return min_; }

private:
    GstCaps* caps_;
    GstBufferPool* pool_ = nullptr;
    guint size_ = 0;
    guint min_ = 0;
};

}  // namespace trv::filter
