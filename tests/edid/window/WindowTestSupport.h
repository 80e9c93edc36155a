#pragma once
// Scripted hooks and helpers for tests of the codec window.
#include "edid/window/ECWindowHooks.h"

#include <QDialog>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace edidwin {

// Records every box and answers file dialogs and modal forms from a script.
// A modal form without a scripted step is rejected and counted.
class ScriptedHooks final : public ECWindowHooks {
public:
    ScriptedHooks() : old_(ECSetWindowHooks(this)) {}
    ~ScriptedHooks() { ECSetWindowHooks(old_); }
    ScriptedHooks(const ScriptedHooks&) = delete;
    ScriptedHooks& operator=(const ScriptedHooks&) = delete;

    // A file dialog's answer: the request comes in, the choice goes out.
    using FileStep = std::function<std::optional<ECFileChoice>(const ECFileRequest&)>;
    void ScriptFile(FileStep step) { files_.push_back(std::move(step)); }
    // The next modal form is driven by this step, then rejected when still open.
    void ScriptModal(std::function<void(QDialog&)> drive) { modals_.push_back(std::move(drive)); }

    void ShowMessage(Box box, const std::string& text) override { messages.emplace_back(box, text); }
    std::optional<ECFileChoice> ChooseOpenFile(const ECFileRequest& request) override { return File(request); }
    std::optional<ECFileChoice> ChooseSaveFile(const ECFileRequest& request) override { return File(request); }
    int ShowModal(QDialog& dialog) override;

    std::vector<std::pair<Box, std::string>> messages;
    std::vector<ECFileRequest> fileRequests;
    int unexpected = 0;

private:
    std::optional<ECFileChoice> File(const ECFileRequest& request);

    ECWindowHooks* old_;
    std::deque<FileStep> files_;
    std::deque<std::function<void(QDialog&)>> modals_;
};

// Saves what the widget shows as <build>/test-artifacts/edid/<name>.png.
void SaveScreenshot(QWidget& widget, const std::string& name);

// Sets byte 127 so the block sums to 0 modulo 256.
void FixChecksum(uint8_t* block);
bool ChecksumGood(const uint8_t* block);

// A private folder for the test's files, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};

}  // namespace edidwin
