#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace trv::ipc {

// A named shared-memory object that lives while any process has it open, as a
// named mapping does on the system the library first ran on.
//
// Lifetime is tracked with open-file-description locks on the object itself:
//  - byte 0 is the init lock: held exclusively while a process decides whether
//    it creates the object and, for a creator, until it calls finishInit();
//  - byte 1 is the users lock: every live user holds it shared. A process that
//    can take it exclusively is alone: it becomes the creator and re-initialises
//    whatever a crashed process left behind; on close it unlinks the name;
//  - while it holds the init lock, a process also holds byte kPidBase + its
//    pid, so that a process tired of waiting can name the one it waited for.
// The kernel drops the locks of a process that dies, so a crash never makes an
// object look used.
class SharedRegion {
public:
    enum class Result { Ok, CreateFailed, SizeMismatch, Busy };

    SharedRegion() = default;
    ~SharedRegion();
    SharedRegion(const SharedRegion&) = delete;
    SharedRegion& operator=(const SharedRegion&) = delete;

    // Opens or creates posixName with exactly size bytes. A creator gets a
    // zero-filled object and still holds the init lock (see finishInit); a
    // process that opens an existing object waits until its creator has
    // finished initialising it. SizeMismatch when an existing object has
    // another size.
    //
    // waitLimitMs bounds that wait (negative: without limit): a creator that
    // is alive but stopped (SIGSTOP, a debugger) would otherwise hold up every
    // process that opens the name. Busy when the limit passed; busyHolder()
    // then names the process that kept the init lock.
    Result open(const std::string& posixName, size_t size, int waitLimitMs = -1);
    // Lets processes that wait for this object go on; only a creator holds it.
    void finishInit();
    void close();

    bool isOpen() const { return data_ != nullptr; }
    bool creator() const { return creator_; }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    const std::string& name() const { return name_; }
    // The process that held the init lock when open() or close() gave up
    // waiting for it (0: none, or not known).
    pid_t busyHolder() const { return busyHolder_; }

private:
    int fd_ = -1;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool creator_ = false;
    bool initLocked_ = false;
    int waitLimitMs_ = -1;
    pid_t busyHolder_ = 0;
    std::string name_;
};

}  // namespace trv::ipc
