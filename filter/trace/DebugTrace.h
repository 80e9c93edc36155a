#pragma once
#include <semaphore.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace trv::filter {

// Writer side of the trace channel "QTRC_<name>" / "QTRCS_<name>". It traces
// only into a ring an outside viewer created; it never creates the ring
// itself, never waits for the viewer and never overwrites an unread record.
//
// Both objects live in /dev/shm, which every user may write to, so only
// objects of this user's are mapped: a regular file, no link, mode 0600, of
// exactly the object's size. Another user's file would receive our trace
// lines, and its owner could shrink it under our mapping and kill us with
// SIGBUS.
//
// The viewer is told about completed records through a POSIX named semaphore.
// POSIX semaphores have no maximum count; the count stays within the ring's
// 256 records as long as the viewer takes a count before it frees a slot,
// because the writer only posts for records in free slots.
class DebugTrace {
public:
    ~DebugTrace();
    DebugTrace(const DebugTrace&) = delete;
    DebugTrace& operator=(const DebugTrace&) = delete;

    // Opens the channel and writes the start record; nullptr when there is no
    // ring or semaphore of this user's (tracing stays off). When an object
    // exists but is refused, refusal (if given) says which and why.
    static std::unique_ptr<DebugTrace> Open(const std::string& name, std::string* refusal = nullptr);

    // Takes the slot at the current position and formats the text into it;
    // nullptr when that slot is still unread (the message is dropped) or the
    // channel is closed. The caller owns the record until Complete.
    uint8_t* Reserve(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint8_t* ReserveV(const char* format, va_list args);

    void Complete(uint8_t* record, uint32_t object, uint32_t threadId, uint32_t counter, uint16_t kind,
                  const char* function, const char* file, uint32_t line);

    // Writes the end record; later reservations return nullptr. The ring stays
    // mapped until the object is destroyed, so a record reserved before Close
    // can still be completed safely.
    void Close();

    uint32_t OpenTime() const { return openTime_; }

    static std::string RingName(const std::string& name);
    static std::string SemaphoreName(const std::string& name);
    // The files behind the two names.
    static std::string RingPath(const std::string& name);
    static std::string SemaphorePath(const std::string& name);

private:
    DebugTrace(uint8_t* view, sem_t* sem, uint32_t openTime);
    // Writes a start or end record at the position when its slot is free.
    void WriteMarkerLocked(const char* text, uint16_t kind, uint32_t time);

    uint32_t openTime_;
    unsigned position_ = 0;
    uint8_t* view_;
    sem_t* sem_;
    std::mutex lock_;
    bool closed_ = false;
};

uint32_t CurrentThreadId();

}  // namespace trv::filter
