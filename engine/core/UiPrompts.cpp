#include "engine/core/UiPrompts.h"

#include <atomic>

namespace trv {
namespace {

std::atomic<UiPrompts*> g_prompts{nullptr};

}  // namespace

UiPrompts* SetUiPrompts(UiPrompts* prompts) noexcept
{
    return g_prompts.exchange(prompts);
}
UiPrompts* CurrentUiPrompts() noexcept
{
    return g_prompts.load();
}

}  // namespace trv
