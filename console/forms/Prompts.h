#pragma once
#include <QString>

#include "engine/core/UiPrompts.h"

class QDialog;

namespace trv::console {

// The console's boxes and choosers: the engine's prompts plus modal forms.
// Forms show every box and modal form through the process's Prompts, so tests
// can answer them from a script.
class Prompts : public UiPrompts {
public:
    // Shows form modally; returns its result (QDialog::Accepted or Rejected).
    virtual int ShowModal(QDialog& form) = 0;
};

// The process-wide console prompts, also installed as the engine's prompts;
// returns the previous one. The caller keeps ownership.
Prompts* SetPrompts(Prompts* prompts) noexcept;
Prompts* CurrentPrompts() noexcept;

class ScopedPrompts {
public:
    explicit ScopedPrompts(Prompts* prompts) noexcept;
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    Prompts* old_;
    UiPrompts* oldEngine_;
};

// Shorthands for the forms: a box with an OK button through the current prompts.
// While a ScopedBoxOrigin lives, the box also says where the value that set
// it off came from.
void ShowError(const std::string& text);
void ShowInformation(const std::string& text);

// Names the origin of the values handlers see meanwhile, for the boxes they
// show (the settings store names the setting it restores). Nests.
class ScopedBoxOrigin {
public:
    explicit ScopedBoxOrigin(std::string origin);
    ~ScopedBoxOrigin();
    ScopedBoxOrigin(const ScopedBoxOrigin&) = delete;
    ScopedBoxOrigin& operator=(const ScopedBoxOrigin&) = delete;

private:
    std::string previous_;
};

// Shows the exception being handled in an error box, as the application's
// exception box does: its message, or an empty box for an exception that
// carries none; nothing for a ReportedError. Call it from a catch block.
void ShowCurrentException() noexcept;

// A box text as the system writes it ("\r\n" or "\r" between lines) for Qt.
QString BoxText(const std::string& text);

}  // namespace trv::console
