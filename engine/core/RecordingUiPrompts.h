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
// cancelling answer (No, Cancel, none), except askYesNo, which falls back to
// the preset of setAnswer.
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

    void showMessage(PromptIcon icon, const std::string& text) override;
    bool askYesNo(PromptIcon icon, const std::string& text) override;
    void terminateApplication() override;
    YesNoIgnore askYesNoIgnore(PromptIcon icon, const std::string& text) override;
    bool askYesCancel(PromptIcon icon, const std::string& text) override;
    std::optional<FileChoice> chooseOpenFile(const FileRequest& request) override;
    std::optional<FileChoice> chooseSaveFile(const FileRequest& request) override;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override;
    std::optional<uint32_t> chooseColor(uint32_t initial) override;
    void openUrl(const std::string& url) override;
    void openFolder(const std::string& path) override;

    // The answer of every askYesNo without a scripted answer.
    void setAnswer(bool yes);
    void script(Answer answer);
    std::vector<Prompt> prompts() const;
    int terminateRequests() const;
    // Prompts that found no matching scripted answer, and answers left over.
    int unexpectedPrompts() const;
    int unusedAnswers() const;
    void clear();

private:
    template <typename T>
    std::optional<T> take();

    mutable std::mutex lock_;
    std::vector<Prompt> prompts_;
    std::deque<Answer> script_;
    bool answer_ = false;
    int terminateRequests_ = 0;
    int unexpected_ = 0;
};

}  // namespace trv
