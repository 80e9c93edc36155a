#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace trv {

// Called with the current state id (-1 when none is set) and its names.
using GlobalStateCallback = void (*)(void* data, int currentId, const std::string& longName,
                                     const std::string& shortName);

struct GlobalStateListener {
    GlobalStateCallback callback = nullptr;
    void* data = nullptr;
};

// Numbered boolean states with names; the lowest set state is the current
// one. Used from the GUI thread only: it has no lock, and its listeners run
// in the caller's thread.
class GlobalState {
public:
    // Each text holds one name per line ("\n" between lines).
    GlobalState(int count, const std::string& longNames, const std::string& shortNames);
    virtual ~GlobalState() = default;
    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;

    void Set(int id);
    void Clear(int id);
    bool Get(int id) const;
    int Current() const;
    std::string LongName(int id) const;
    std::string ShortName(int id) const;
    int Count() const noexcept { return count_; }

    // The new listener is told the current state at once.
    void AddListener(GlobalStateCallback callback, void* data);
    void RemoveListener(GlobalStateCallback callback, void* data);

private:
    void CheckId(int id) const;
    void Notify();
    bool IsRegistered(GlobalStateCallback callback, void* data) const;

    std::vector<std::string> longNames_;
    std::vector<std::string> shortNames_;
    std::vector<GlobalStateListener> listeners_;
    int count_;
    std::vector<uint8_t> states_;
};

}  // namespace trv
