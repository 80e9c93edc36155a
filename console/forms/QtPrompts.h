#pragma once
#include <functional>

#include "console/forms/Prompts.h"

namespace trv::console {

// The prompts on screen: message boxes, Qt's file, folder and colour dialogs,
// and the desktop's handlers for addresses and folders.
class QtPrompts final : public Prompts {
public:
    // terminate ends the application when a box's answer asks for it.
    explicit QtPrompts(std::function<void()> terminate);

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
    int ShowModal(QDialog& form) override;

private:
    std::optional<FileChoice> ChooseFile(const FileRequest& request, bool save);

    std::function<void()> terminate_;
};

// A file dialog's name filter for one entry: every pattern in its own, upper
// and lower case, e.g. "JPEG files (*.JPG *.jpg)".
QString NameFilter(const FileFilter& filter);

}  // namespace trv::console
