// Loading and saving event logs from the window.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <sys/stat.h>

#include "console/eventlog/EvlFile.h"
#include "console/eventlog/TEventLog.h"
#include "console/eventlog/TextGrid.h"
#include "engine/core/UiPrompts.h"

namespace trv::console {
namespace {

// Any stat failure, whether the file is missing or cannot be reached, counts as not existing.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void ShowError(const std::string& text)
{
    // Without prompts the message goes to stderr instead.
    if (UiPrompts* prompts = CurrentUiPrompts())
        prompts->ShowMessage(PromptIcon::Error, text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

void TEventLog::BTN_SaveBinClick(QObject*)
{
    SetPanel(1, QStringLiteral("Saving data ..."));
    UiPrompts* prompts = CurrentUiPrompts();
    // The loop runs again only when the user declines to overwrite. A cancel or a finished save
    // ends it, and with no engine or prompts it never runs.
    while (engine_ && prompts) {
        FileRequest request;
        request.fileName = lastSavePath_;
        request.filters = {{"Any file (*.*)", {"*.*"}},
                           {"Event Log files (*.EVL)", {"*.EVL"}},
                           {"Comma separated values (*.CSV)", {"*.CSV"}},
                           {"Text Files (*.TXT)", {"*.TXT"}}};
        const std::optional<FileChoice> choice = prompts->ChooseSaveFile(request);
        if (!choice)
            break;
        // The path is remembered even if the overwrite is then declined, so the dialog reopens on
        // it.
        lastSavePath_ = choice->path;
        // From here on, the target's path is the one checked and written, not the one typed.
        const SaveTarget target = ChooseSaveTarget(choice->path, choice->filterIndex);
        const std::string name = FileNameOf(target.path);
        // The old file is replaced only once the new one is complete.
        if (Exists(target.path) &&
            !prompts->AskYesNo(PromptIcon::Question, "The file '" + name + "' already exists\r\n\r\nOverwrite?"))
            continue;
        SaveTo(target.path, target.format);
        break;
    }
    SetPanel(1, QStringLiteral("Idle"));
}

void TEventLog::SaveTo(const std::string& path, EventLogFormat format)
{
    const std::string name = FileNameOf(path);
    std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(path);
    if (!file) {
        ShowError("Couldn't create file '" + name + "'");
        return;
    }
    try {
        if (format == EventLogFormat::Evl) {
            WriteEvlFile(*engine_, identity_, SaveClock::Now(), *file);
        } else {
            // Text and CSV exports use the current time format and filter boxes. WriteEvlFile is
            // given neither.
            const ExportOptions options{identity_, SaveClock::Now(), humanTime_, Filters()};
            if (format == EventLogFormat::Text)
                ExportText(*engine_, options, *CurrentUiPrompts(), *file);
            else
                ExportCsv(*engine_, options, *CurrentUiPrompts(), *file);
        }
        // An exception from a writer skips Commit, and the error box includes its message.
        file->Commit();
    } catch (const std::exception& e) {
        ShowError(std::string("Failed to save event data:\r\n\r\n") + e.what());
    }
}

void TEventLog::BTN_LoadBinClick(QObject*)
{
    // Cleared first, so a cancel or a failed read ends in Idle without file information.
    dataLoaded_ = false;
    SetPanel(1, QStringLiteral("Loading ..."));
    UiPrompts* prompts = CurrentUiPrompts();
    FileRequest request;
    request.fileName = lastOpenPath_;
    request.filters = {
        {"Supported files", {"*.EVL"}}, {"Any file (*.*)", {"*.*"}}, {"Event Log files (*.EVL)", {"*.EVL"}}};
    // Without an engine or prompts no dialog opens, and the window returns to Idle.
    const std::optional<FileChoice> choice = engine_ && prompts ? prompts->ChooseOpenFile(request) : std::nullopt;
    if (choice) {
        lastOpenPath_ = choice->path;
        const std::unique_ptr<FileInput> file = FileInput::Open(choice->path);
        if (!file) {
            ShowError("Couldn't open file '" + FileNameOf(choice->path) + "'.");
        } else {
            // The events held are given up before reading: after a failure
            // the list holds nothing a save could pass off as the file's.
            engine_->ClearEvents();
            grid_->Clear();
            shownEvents_ = 0;
            listsCapture_ = false;
            try {
                const std::optional<EventLogFileHeader> header = ReadEvlHeader(*file);
                // A file whose header ReadEvlHeader does not recognise is reported as an error
                // instead of being read.
                if (!header)
                    throw EventLogError("CSV File loading is not supported in current version");
                identity_ = header->Identity;
                ReadEvlRecords(*file, header->EventCount, *engine_);
                // Set only after every record has been read.
                dataLoaded_ = true;
            } catch (const std::exception& e) {
                ShowError(std::string("Failed to read event data\r\n\r\n") + e.what());
            }
        }
    }
    SetPanel(1, dataLoaded_ ? QStringLiteral("Data Loaded") : QStringLiteral("Idle"));
    ShowCaptureInfo();
    // While the timer runs, its next tick lists the events instead.
    if (!UpdateTimer->isActive())
        Refresh();
}

}  // namespace trv::console
