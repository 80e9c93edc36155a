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
    int showModal(QDialog& form) override;

private:
    std::optional<FileChoice> chooseFile(const FileRequest& request, bool save);

    std::function<void()> terminate_;
};

// A file dialog's name filter for one entry: every pattern in its own, upper
// and lower case, e.g. "JPEG files (*.JPG *.jpg)".
QString NameFilter(const FileFilter& filter);

}  // namespace trv::console
