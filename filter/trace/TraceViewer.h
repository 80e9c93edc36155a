#pragma once
#include "filter/trace/TraceRecord.h"

#include <semaphore.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace trv::filter {

// The viewer side of the trace channel, for tests and for the small console
// viewer: creates the semaphore and the ring, reads completed records in ring
// order and frees their slots. Both objects are removed again on destruction.
class TraceViewer {
public:
    // Throws std::runtime_error, naming the object and the reason, when the
    // ring or the semaphore cannot be made (another viewer holds the channel,
    // no room for the ring in the folder). Both are made 0600 whatever the
    // umask, as the writer requires.
    explicit TraceViewer(const std::string& name, std::size_t ringBytes = trace_layout::kRingSize);
    ~TraceViewer();
    TraceViewer(const TraceViewer&) = delete;
    TraceViewer& operator=(const TraceViewer&) = delete;

    // Returns the completed records that are ready, waiting up to `timeout`
    // for the first one; frees each returned slot.
    std::vector<TraceRecord> Read(std::chrono::milliseconds timeout);

    // Raw view of the ring, for checks of bytes the protocol leaves alone.
    uint8_t* data() const { return view_; }
    std::size_t size() const { return size_; }
    // Whether slot i is still taken (not yet freed by this viewer).
    bool SlotTaken(int slot) const;

private:
    std::string ringName_;
    std::string semName_;
    std::size_t size_;
    uint8_t* view_ = nullptr;
    sem_t* sem_ = SEM_FAILED;
    int readPosition_ = 0;
};

}  // namespace trv::filter
