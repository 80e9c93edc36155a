#include "console/forms/Prompts.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>

namespace trv::console {
namespace {

std::atomic<Prompts*> g_prompts{nullptr};
// Boxes are shown from the GUI thread; a worker's never carry an origin.
thread_local std::string g_boxOrigin;

std::string WithOrigin(const std::string& text)
{
    return g_boxOrigin.empty() ? text : text + "\r\n\r\n" + g_boxOrigin;
}

Prompts& Current()
{
    Prompts* p = g_prompts.load();
    if (!p)
        throw std::logic_error("no console prompts installed");
    return *p;
}

}  // namespace

Prompts* SetPrompts(Prompts* prompts) noexcept
{
    return g_prompts.exchange(prompts);
}

Prompts* CurrentPrompts() noexcept
{
    return g_prompts.load();
}

ScopedPrompts::ScopedPrompts(Prompts* prompts) noexcept : old_(SetPrompts(prompts)), oldEngine_(SetUiPrompts(prompts))
{
}

ScopedPrompts::~ScopedPrompts()
{
    SetUiPrompts(oldEngine_);
    SetPrompts(old_);
}

void ShowError(const std::string& text)
{
    Current().ShowMessage(PromptIcon::Error, WithOrigin(text));
}

void ShowInformation(const std::string& text)
{
    Current().ShowMessage(PromptIcon::Information, WithOrigin(text));
}

ScopedBoxOrigin::ScopedBoxOrigin(std::string origin) : previous_(std::exchange(g_boxOrigin, std::move(origin))) {}

ScopedBoxOrigin::~ScopedBoxOrigin()
{
    g_boxOrigin = std::move(previous_);
}

void ShowCurrentException() noexcept
{
    std::string text;
    try {
        throw;
    } catch (const ReportedError&) {
        return;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    try {
        if (Prompts* p = g_prompts.load())
            p->ShowMessage(PromptIcon::Error, text);
    } catch (...) {
        // Nothing is left to show it with.
    }
}

QString BoxText(const std::string& text)
{
    QString out = QString::fromStdString(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

}  // namespace trv::console
