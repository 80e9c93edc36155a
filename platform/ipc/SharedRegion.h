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
//    pid, so that a process tired of waiting can name the one it waited for,
//    and, while it holds it to close the object, the closing byte, so that
//    it can say what that process was doing;
//  - the marks after those are the users' own (see lockMark): a card's claim.
// The kernel drops the locks of a process that dies, so a crash never makes an
// object look used.
//
// The object's space is reserved (posix_fallocate) before it is mapped: a
// write through the mapping to a page a full folder cannot give would end the
// process with SIGBUS.
//
// Only objects of this user's are joined: a file that is a link, not a regular
// file, owned by someone else or not mode 0600 is refused (Refused, with
// refusal() saying what, whose and what to do), and so is an object in a
// folder that is not this user's own (see NotPrivateFolder) unless it is /dev/shm.
class SharedRegion {
public:
    // Every result but Ok and Busy comes with refusal() saying what and why.
    enum class Result { Ok, CreateFailed, SizeMismatch, Busy, Refused };
    // Whether a process that joins an existing object keeps the init lock
    // until finishInit, as a creator does: a reader of a table whose entries
    // name other objects keeps the last user from tearing those down while it
    // reads (see holdForTeardown).
    enum class Join { Release, KeepInitLock };

    SharedRegion() = default;
    ~SharedRegion();
    SharedRegion(const SharedRegion&) = delete;
    SharedRegion& operator=(const SharedRegion&) = delete;

    // Opens or creates the object at path (see ObjectPath) with exactly size bytes. A creator gets a
    // zero-filled object and still holds the init lock (see finishInit); a
    // process that opens an existing object waits until its creator has
    // finished initialising it. SizeMismatch when an existing object has
    // another size.
    //
    // waitLimitMs bounds that wait (negative: without limit): a creator that
    // is alive but stopped (SIGSTOP, a debugger) would otherwise hold up every
    // process that opens the name. Busy when the limit passed; busyHolder()
    // then names the process that kept the init lock.
    Result open(const std::string& path, size_t size, int waitLimitMs = -1, Join join = Join::Release);
    // Lets processes that wait for this object go on.
    void finishInit();
    // Takes the init lock (within the wait limit of open) ahead of close, so
    // that a process tearing down the objects this one leads to does it
    // unseen: one that opens this object meanwhile waits, and then either
    // finds the whole set or, when this was the last user, starts afresh.
    // False when the wait ran out (close then leaves the name).
    bool holdForTeardown();
    void close();

    // For a process that joined with Join::KeepInitLock and found what the
    // object leads to gone (its other users ended meanwhile): waits, within
    // the wait limit of open, until it is the object's only user, and then
    // takes it over as its creator, zero-filled. False when others still use
    // it after the wait.
    bool takeOver();

    // A mark is a lock of this user's own on the object, which the kernel
    // drops when the process ends (also when it is killed); a stopped process
    // keeps it. lockMark is false when another process (or another opening
    // of the object in this one) holds the mark; never waits.
    bool lockMark(unsigned index);
    void unlockMark(unsigned index);
    // True when someone other than this opening holds the mark.
    bool markHeldElsewhere(unsigned index) const;

    bool isOpen() const { return data_ != nullptr; }
    bool creator() const { return creator_; }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    const std::string& name() const { return name_; }
    // The process that held the init lock when open() or close() gave up
    // waiting for it (0: none, or not known), and whether it held it to
    // close the object rather than to set it up.
    pid_t busyHolder() const { return busyHolder_; }
    bool busyClosing() const { return busyClosing_; }
    // Why open() failed: the object, its owner or the system's reason, and
    // what to do.
    const std::string& refusal() const { return refusal_; }

    // For tests: called when open() has an object, and at each step of
    // close() (and of holdForTeardown), so a test can stop a process, or
    // kill another, at that point of a start or a teardown.
    enum class Step { Opened, Held, Unmapped, Locked, Unlinked };
    using StepHook = void (*)(const std::string& path, Step step);
    static void setStepHook(StepHook hook);

private:
    int fd_ = -1;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool creator_ = false;
    bool initLocked_ = false;
    bool gaveUp_ = false;  // holdForTeardown's wait ran out
    int waitLimitMs_ = -1;
    pid_t busyHolder_ = 0;
    bool busyClosing_ = false;
    std::string name_;
    std::string refusal_;
};

}  // namespace trv::ipc
