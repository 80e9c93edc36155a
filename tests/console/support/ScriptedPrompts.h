#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/forms/Prompts.h"
#include "engine/testing/RecordingUiPrompts.h"

namespace consoletest {

// Prompts for console tests: boxes and choosers are recorded and answered
// from the script of `boxes`; a modal form is shown without a loop of its own
// and driven by the scripted step for its objectName. Whatever the script did
// not foresee is counted, so the fixture can fail the test.
class ScriptedPrompts final : public trv::console::Prompts {
public:
    using Prompt = trv::RecordingUiPrompts::Prompt;

    trv::RecordingUiPrompts boxes;

    // The next modal form must be named form; drive acts on it (clicks,
    // keys). A form still open afterwards is rejected.
    void scriptModal(const std::string& form, std::function<void(QDialog&)> drive);
    // The next modal form must be named form; the control named control is clicked.
    void scriptModalClick(const std::string& form, const std::string& control);
    // Called when a box's answer ends the application.
    void onTerminate(std::function<void()> fn) { terminate_ = std::move(fn); }

    // Prompts recorded since the last call.
    std::vector<Prompt> takePrompts();
    // The texts of the boxes with an OK button recorded since the last call.
    std::vector<std::string> takeMessages();
    std::vector<std::string> modalForms() const { return modalForms_; }
    int unexpectedModals() const { return unexpectedModals_; }
    int unusedModals() const { return static_cast<int>(modals_.size()); }
    // Nothing recorded that the test did not take, nothing unforeseen, nothing left over.
    void expectSettled() const;

    void ShowMessage(trv::PromptIcon icon, const std::string& text) override;
    bool AskYesNo(trv::PromptIcon icon, const std::string& text) override;
    void TerminateApplication() override;
    trv::YesNoIgnore AskYesNoIgnore(trv::PromptIcon icon, const std::string& text) override;
    bool AskYesCancel(trv::PromptIcon icon, const std::string& text) override;
    std::optional<trv::FileChoice> ChooseOpenFile(const trv::FileRequest& request) override;
    std::optional<trv::FileChoice> ChooseSaveFile(const trv::FileRequest& request) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial) override;
    void OpenUrl(const std::string& url) override;
    bool OpenFolder(const std::string& path) override;
    int ShowModal(QDialog& form) override;

private:
    struct Modal {
        std::string form;
        std::function<void(QDialog&)> drive;
    };
    std::deque<Modal> modals_;
    std::vector<std::string> modalForms_;
    int unexpectedModals_ = 0;
    size_t seen_ = 0;
    std::function<void()> terminate_;
};

}  // namespace consoletest
