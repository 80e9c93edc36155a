#include "engine/core/GlobalState.h"

#include <algorithm>
#include <stdexcept>

namespace trv {
namespace {

// Lines as a string list reads them: "\n" or "\r\n" ends a line, and a final
// line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string LineOf(const std::vector<std::string>& lines, int id)
{
    if (id < 0 || static_cast<std::size_t>(id) >= lines.size())
        return std::string();
    return lines[static_cast<std::size_t>(id)];
}

}  // namespace

GlobalState::GlobalState(int count, const std::string& longNames, const std::string& shortNames)
    : longNames_(SplitLines(longNames)),
      shortNames_(SplitLines(shortNames)),
      count_(count < 0 ? 0 : count),
      states_(static_cast<std::size_t>(count_), 0)
{
}

void GlobalState::CheckId(int id) const
{
    if (id < 0 || id >= count_)
        throw std::out_of_range("StateID out of range");
}

void GlobalState::Set(int id)
{
    CheckId(id);
    if (states_[static_cast<std::size_t>(id)] != 0)
        return;
    states_[static_cast<std::size_t>(id)] = 1;
    Notify();
}

void GlobalState::Clear(int id)
{
    CheckId(id);
    if (states_[static_cast<std::size_t>(id)] == 0)
        return;
    states_[static_cast<std::size_t>(id)] = 0;
    Notify();
}

bool GlobalState::Get(int id) const
{
    CheckId(id);
    return states_[static_cast<std::size_t>(id)] != 0;
}

int GlobalState::Current() const
{
    for (int id = 0; id < count_; ++id) {
        if (states_[static_cast<std::size_t>(id)] != 0)
            return id;
    }
    return -1;
}

std::string GlobalState::LongName(int id) const
{
    return LineOf(longNames_, id);
}

std::string GlobalState::ShortName(int id) const
{
    return LineOf(shortNames_, id);
}

void GlobalState::AddListener(GlobalStateCallback callback, void* data)
{
    listeners_.push_back(GlobalStateListener{callback, data});
    Notify();
}

void GlobalState::RemoveListener(GlobalStateCallback callback, void* data)
{
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const GlobalStateListener& l) { return l.callback == callback && l.data == data; });
    if (it != listeners_.end())
        listeners_.erase(it);
}

bool GlobalState::IsRegistered(GlobalStateCallback callback, void* data) const
{
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const GlobalStateListener& l) { return l.callback == callback && l.data == data; });
}

void GlobalState::Notify()
{
    const int current = Current();
    const std::string longName = LongName(current);
    const std::string shortName = ShortName(current);
    // A listener may add or remove listeners while it runs.
    const std::vector<GlobalStateListener> listeners = listeners_;
    for (const GlobalStateListener& listener : listeners) {
        if (listener.callback && IsRegistered(listener.callback, listener.data))
            listener.callback(listener.data, current, longName, shortName);
    }
}

}  // namespace trv
