#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace sim {

// A card's state that outlives a process and is shared with other processes
// (the updater, a second library user): EEPROM bytes, versions, configuration
// flash. Every access holds an open-file-description lock on the file (shared
// to read, exclusive to write) plus a process-local mutex, so two processes
// writing one EEPROM never interleave within an update. The file is read and
// written with pread/pwrite, never mapped: a file that something else
// truncates gives a failed access, not a bus error.
class StateFile {
public:
    // Layout, little-endian, byte offsets in the file.
    static constexpr uint32_t kMagic = 0x53565254;  // "TRVS"
    static constexpr uint32_t kLayoutVersion = 1;
    static constexpr size_t kMagicAt = 0;
    static constexpr size_t kLayoutAt = 4;
    static constexpr size_t kFpgaVersionAt = 8;
    static constexpr size_t kFirmwareVersionAt = 12;
    static constexpr size_t kEepromAt = 64;
    static constexpr size_t kEepromSize = 512;
    static constexpr int kEepromSlots = 4;
    static constexpr size_t kFlashAt = 4096;
    static constexpr size_t kFlashSize = 1 << 20;
    static constexpr size_t kFileSize = kFlashAt + kFlashSize;

    using Initialiser = std::function<void(StateFile&)>;

    // Opens or creates the file at path. A new file is given the layout and
    // then filled by init (under the exclusive lock). A damaged file (short,
    // or with another magic or layout) is first renamed aside with a
    // ".damaged" suffix and reported on stderr. When the file cannot be used,
    // the state lives in memory only and error() says why.
    static std::unique_ptr<StateFile> open(const std::string& path, const Initialiser& init);
    static std::unique_ptr<StateFile> inMemory(const Initialiser& init);
    ~StateFile();
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    bool persistent() const { return fd_ >= 0; }

    // Out-of-range parts of a request are ignored (reads give zeros). False
    // when the file no longer has its size (changed from outside): a read
    // then gives zeros, a write changes nothing; the first such failure is
    // reported on stderr.
    bool read(size_t offset, uint8_t* out, size_t count) const;
    bool write(size_t offset, const uint8_t* in, size_t count);
    // Read-modify-write of count bytes as one locked update.
    bool modify(size_t offset, size_t count, const std::function<void(uint8_t*)>& change);
    uint32_t readU32(size_t offset) const;
    void writeU32(size_t offset, uint32_t value);

    static size_t eepromOffset(int slot) { return kEepromAt + static_cast<size_t>(slot) * kEepromSize; }

private:
    StateFile() = default;
    void lock(bool exclusive) const;
    void unlock() const;
    // Unlocked access; callers hold the lock.
    bool rawRead(size_t offset, uint8_t* out, size_t count) const;
    bool rawWrite(size_t offset, const uint8_t* in, size_t count);
    void reportAccessFailure(const char* what) const;
    // The file still has its full size.
    bool whole() const;

    std::string path_;
    std::string error_;
    int fd_ = -1;
    std::unique_ptr<uint8_t[]> memory_;
    mutable std::recursive_mutex local_;
    mutable bool failureReported_ = false;
    bool initialising_ = false;
};

// Where state files live: TRV_SIM_STATE_DIR, else $XDG_RUNTIME_DIR/trv-sim,
// $XDG_STATE_HOME/trv-sim or $HOME/.local/state/trv-sim, else trv-sim-<uid> in
// $TMPDIR (or /tmp): the first of these that is set. Whichever it is, only
// when the folder is this user's, mode 0700 and no link (made so when
// missing), in a folder no other user can change; otherwise empty, and
// refusal says why (also kept with trv::ipc::NoteRefusal).
std::string StateDirectory(std::string* refusal = nullptr);

// File name for a card: its serial with every character outside
// [A-Za-z0-9_-] replaced, so a configured serial never reaches outside the
// folder.
std::string StateFileName(const std::string& serial);

}  // namespace sim
