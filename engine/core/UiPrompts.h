#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace trv {

enum class PromptIcon { Error, Warning, Information, Question };

enum class YesNoIgnore { Yes, No, Ignore };

// An error the user has been shown already (a worker still stuck in the step
// whose pause timed out before): the action it ends shows no second box.
class ReportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of a file dialog's type list, e.g. {"JPEG files", {"*.JPG"}}.
// Patterns match a file name in either letter case.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// What a file dialog starts with. filterIndex counts from 1, as the dialog
// reports it back.
struct FileRequest {
    std::string title;
    std::string folder;
    std::string fileName;
    std::vector<FileFilter> filters;
    int filterIndex = 1;
    std::string defaultExtension;  // without the dot; added when the name has none
};

struct FileChoice {
    std::string path;
    int filterIndex = 1;
};

// The boxes, choosers and shell actions the engine and the forms ask for.
// Only the GUI thread calls these; workers reach them through the GUI
// dispatcher. The console implements them with Qt, tests with scripted
// answers (engine/testing/RecordingUiPrompts).
class UiPrompts {
public:
    virtual ~UiPrompts() = default;

    // A box with an OK button.
    virtual void ShowMessage(PromptIcon icon, const std::string& text) = 0;
    // A box with the buttons Yes and No; true for Yes. A closed box is No.
    virtual bool AskYesNo(PromptIcon icon, const std::string& text) = 0;
    // The user chose in a box to end the program.
    virtual void TerminateApplication() = 0;

    // A box with Yes, No and Ignore; a closed box is No.
    virtual YesNoIgnore AskYesNoIgnore(PromptIcon icon, const std::string& text) = 0;
    // A box with Yes and Cancel; true for Yes.
    virtual bool AskYesCancel(PromptIcon icon, const std::string& text) = 0;

    // File, folder and colour choosers; none when the user cancels.
    virtual std::optional<FileChoice> ChooseOpenFile(const FileRequest& request) = 0;
    virtual std::optional<FileChoice> ChooseSaveFile(const FileRequest& request) = 0;
    virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) = 0;
    // Colours as $00BBGGRR.
    virtual std::optional<uint32_t> ChooseColor(uint32_t initial) = 0;

    // Opens a web address or shows a folder in the desktop's file manager;
    // OpenFolder is false when the desktop has nothing to show it with.
    virtual void OpenUrl(const std::string& url) = 0;
    virtual bool OpenFolder(const std::string& path) = 0;
};

// The process-wide prompts; returns the previous one. The caller keeps ownership.
UiPrompts* SetUiPrompts(UiPrompts* prompts) noexcept;
UiPrompts* CurrentUiPrompts() noexcept;

class ScopedUiPrompts {
public:
    explicit ScopedUiPrompts(UiPrompts* prompts) noexcept : old_(SetUiPrompts(prompts)) {}
    ~ScopedUiPrompts() { SetUiPrompts(old_); }
    ScopedUiPrompts(const ScopedUiPrompts&) = delete;
    ScopedUiPrompts& operator=(const ScopedUiPrompts&) = delete;

private:
    UiPrompts* old_;
};

}  // namespace trv
