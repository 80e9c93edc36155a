/*
 * Stands in for user prompts in tests. Every call is appended to a prompt list under one mutex,
 * and questions are answered from a queue of scripted answers taken in order. Messages, URLs and
 * folder openings need no answer. An unscripted yes/no falls back to a fixed answer, while every
 * other unscripted question is counted as unexpected and answers no or nothing.
 */
#include "engine/testing/RecordingUiPrompts.h"

namespace trv {

template <typename T>
std::optional<T> RecordingUiPrompts::Take()
{
    // Only the front answer is checked. If its type does not match the question, it stays queued
    // and nothing is returned, so an out-of-order script leaves later questions unanswered.
    // Callers hold lock_.
    if (!script_.empty() && std::holds_alternative<T>(script_.front())) {
        T answer = std::get<T>(script_.front());
        script_.pop_front();
        return answer;
    }
    return std::nullopt;
}

void RecordingUiPrompts::ShowMessage(PromptIcon icon, const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.push_back({icon, text, false, Kind::Message, {}});
}

bool RecordingUiPrompts::AskYesNo(PromptIcon icon, const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.push_back({icon, text, true, Kind::YesNo, {}});
    // Unlike the other questions, an unscripted yes/no is not counted as unexpected and returns
    // the value SetAnswer last set.
    if (auto scripted = Take<YesNoAnswer>())
        return scripted->yes;
    return answer_;
}

void RecordingUiPrompts::TerminateApplication()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++terminateRequests_;
}

YesNoIgnore RecordingUiPrompts::AskYesNoIgnore(PromptIcon icon, const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.push_back({icon, text, true, Kind::YesNoIgnore, {}});
    if (auto scripted = Take<YesNoIgnore>())
        return *scripted;
    // With no matching scripted answer this counts as unexpected and answers No.
    ++unexpected_;
    return YesNoIgnore::No;
}

bool RecordingUiPrompts::AskYesCancel(PromptIcon icon, const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.push_back({icon, text, true, Kind::YesCancel, {}});
    if (auto scripted = Take<YesCancelAnswer>())
        return scripted->yes;
    ++unexpected_;
    return false;
}

std::optional<FileChoice> RecordingUiPrompts::ChooseOpenFile(const FileRequest& request)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The request's title is recorded as the prompt text, and the whole request is kept with it.
    prompts_.push_back({PromptIcon::Question, request.title, false, Kind::OpenFile, request});
    if (auto scripted = Take<FileAnswer>())
        return scripted->choice;
    ++unexpected_;
    return std::nullopt;
}

std::optional<FileChoice> RecordingUiPrompts::ChooseSaveFile(const FileRequest& request)
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.push_back({PromptIcon::Question, request.title, false, Kind::SaveFile, request});
    if (auto scripted = Take<FileAnswer>())
        return scripted->choice;
    ++unexpected_;
    return std::nullopt;
}

std::optional<std::string> RecordingUiPrompts::ChooseFolder(const std::string& title, const std::string& start)
{
    std::lock_guard<std::mutex> guard(lock_);
    FileRequest request;
    request.title = title;
    request.folder = start;
    prompts_.push_back({PromptIcon::Question, title, false, Kind::Folder, request});
    if (auto scripted = Take<FolderAnswer>())
        return scripted->folder;
    ++unexpected_;
    return std::nullopt;
}

std::optional<uint32_t> RecordingUiPrompts::ChooseColor(uint32_t initial)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The initial colour is recorded as decimal text, so 255 becomes "255".
    prompts_.push_back({PromptIcon::Question, std::to_string(initial), false, Kind::Color, {}});
    if (auto scripted = Take<ColorAnswer>())
        return scripted->color;
    ++unexpected_;
    return std::nullopt;
}

void RecordingUiPrompts::OpenUrl(const std::string& url)
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.push_back({PromptIcon::Information, url, false, Kind::OpenUrl, {}});
}

bool RecordingUiPrompts::OpenFolder(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.push_back({PromptIcon::Information, path, false, Kind::OpenFolder, {}});
    // Returns what SetFoldersOpen last set, whatever the path.
    return foldersOpen_;
}

void RecordingUiPrompts::SetFoldersOpen(bool open)
{
    std::lock_guard<std::mutex> guard(lock_);
    foldersOpen_ = open;
}

void RecordingUiPrompts::SetAnswer(bool yes)
{
    std::lock_guard<std::mutex> guard(lock_);
    answer_ = yes;
}

void RecordingUiPrompts::Script(Answer answer)
{
    std::lock_guard<std::mutex> guard(lock_);
    script_.push_back(std::move(answer));
}

std::vector<RecordingUiPrompts::Prompt> RecordingUiPrompts::Prompts() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return prompts_;
}

int RecordingUiPrompts::TerminateRequests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return terminateRequests_;
}

int RecordingUiPrompts::UnexpectedPrompts() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return unexpected_;
}

int RecordingUiPrompts::UnusedAnswers() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Answers still queued, whether never asked for or stuck behind a front answer of another
    // type.
    return static_cast<int>(script_.size());
}

void RecordingUiPrompts::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    prompts_.clear();
    script_.clear();
    // The terminate count, the fallback yes/no answer and the folders-open result survive a Clear.
    unexpected_ = 0;
}

}  // namespace trv
