#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/UiPrompts.h"

namespace trv {

// Prompts for tests: every box, chooser and shell action is recorded instead
// of shown. Answers come from a script, in order; a prompt whose kind does
// not match the next scripted answer counts as unexpected and gets the
// cancelling answer (No, Cancel, none), except AskYesNo, which falls back to
// the preset of SetAnswer.
class RecordingUiPrompts final : public UiPrompts {
public:
    enum class Kind { Message, YesNo, YesNoIgnore, YesCancel, OpenFile, SaveFile, Folder, Color, OpenUrl, OpenFolder };

    struct Prompt {
        PromptIcon icon = PromptIcon::Information;
        std::string text;    // box text, dialog title, address or folder
        bool yesNo = false;  // a question with an answer
        Kind kind = Kind::Message;
        FileRequest file;  // file dialogs only
    };

    // Scripted answers, one per prompt, by kind.
    struct YesNoAnswer {
        bool yes;
    };
    struct YesCancelAnswer {
        bool yes;
    };
    struct FileAnswer {
        std::optional<FileChoice> choice;
    };
    struct FolderAnswer {
        std::optional<std::string> folder;
    };
    struct ColorAnswer {
        std::optional<uint32_t> color;
    };
    using Answer = std::variant<YesNoAnswer, YesNoIgnore, YesCancelAnswer, FileAnswer, FolderAnswer, ColorAnswer>;

    void ShowMessage(PromptIcon icon, const std::string& text) override;
    bool AskYesNo(PromptIcon icon, const std::string& text) override;
    void TerminateApplication() override;
    YesNoIgnore AskYesNoIgnore(PromptIcon icon, const std::string& text) override;
    bool AskYesCancel(PromptIcon icon, const std::string& text) override;
    std::optional<FileChoice> ChooseOpenFile(const FileRequest& request) override;
    std::optional<FileChoice> ChooseSaveFile(const FileRequest& request) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial) override;
    void OpenUrl(const std::string& url) override;
    bool OpenFolder(const std::string& path) override;

    // The answer of every AskYesNo without a scripted answer.
    void SetAnswer(bool yes);
    // Whether the desktop shows the folders asked for (it does unless told).
    void SetFoldersOpen(bool open);
    void Script(Answer answer);
    std::vector<Prompt> Prompts() const;
    int TerminateRequests() const;
    // Prompts that found no matching scripted answer, and answers left over.
    int UnexpectedPrompts() const;
    int UnusedAnswers() const;
    void Clear();

private:
    template <typename T>
    std::optional<T> Take();

    mutable std::mutex lock_;
    std::vector<Prompt> prompts_;
    std::deque<Answer> script_;
    bool answer_ = false;
    bool foldersOpen_ = true;
    int terminateRequests_ = 0;
    int unexpected_ = 0;
};

}  // namespace trv
