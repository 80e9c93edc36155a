#pragma once
#include <cstdint>
#include <functional>

namespace trv::console {

// Where the preferences put the settings the engine's workers read: the save
// worker asks for the JPEG quality and the PNG level, the grab worker for the
// frame queue's budget in bytes, each on its own thread when it needs them.
class SettingsSink {
public:
    virtual ~SettingsSink() = default;

    // Empty functions take the settings back; the workers then use their own defaults.
    virtual void SetSettingSources(std::function<int()> jpegQuality, std::function<int()> pngLevel,
                                   std::function<int64_t()> frameQueueBudget) = 0;
};

}  // namespace trv::console
