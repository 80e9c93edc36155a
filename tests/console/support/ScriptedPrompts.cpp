/*
 * Adapts the console's prompt interface for tests: every box and chooser is passed straight to the
 * recording object boxes, while ShowModal matches each modal form against the queue of steps
 * filled by scriptModal. takePrompts and expectSettled share the seen_ cursor, so prompts the test
 * already took are not reported again as unexpected.
 */
#include "tests/console/support/ScriptedPrompts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace consoletest {

using trv::PromptIcon;

void ScriptedPrompts::scriptModal(const std::string& form, std::function<void(QDialog&)> drive)
{
    modals_.push_back({form, std::move(drive)});
}

void ScriptedPrompts::scriptModalClick(const std::string& form, const std::string& control)
{
    // The click runs inside ShowModal's drive step; ASSERT_NE only returns from this lambda, so a
    // missing button leaves the form open for ShowModal to reject.
    scriptModal(form, [control](QDialog& dialog) {
        auto* button = dialog.findChild<QAbstractButton*>(QString::fromStdString(control));
        ASSERT_NE(button, nullptr) << "no button " << control << " in " << dialog.objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

std::vector<ScriptedPrompts::Prompt> ScriptedPrompts::takePrompts()
{
    std::vector<Prompt> all = boxes.Prompts();
    // std::min keeps the start inside the recording; e.g. with seen_ 3 and 5 prompts recorded, the
    // last 2 are returned and seen_ becomes 5.
    std::vector<Prompt> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return out;
}

std::vector<std::string> ScriptedPrompts::takeMessages()
{
    std::vector<std::string> out;
    for (const Prompt& p : takePrompts())
        out.push_back(p.text);
    return out;
}

void ScriptedPrompts::expectSettled() const
{
    std::vector<Prompt> all = boxes.Prompts();
    for (size_t i = seen_; i < all.size(); ++i)
        ADD_FAILURE() << "prompt the test did not expect: \"" << all[i].text << "\"";
    EXPECT_EQ(boxes.UnexpectedPrompts(), 0) << "prompts without a scripted answer";
    EXPECT_EQ(boxes.UnusedAnswers(), 0) << "scripted answers never asked for";
    EXPECT_EQ(unexpectedModals_, 0) << "modal forms without a scripted step";
    EXPECT_TRUE(modals_.empty()) << "scripted modal forms never shown";
}

void ScriptedPrompts::ShowMessage(PromptIcon icon, const std::string& text)
{
    boxes.ShowMessage(icon, text);
}
bool ScriptedPrompts::AskYesNo(PromptIcon icon, const std::string& text)
{
    return boxes.AskYesNo(icon, text);
}
void ScriptedPrompts::TerminateApplication()
{
    boxes.TerminateApplication();
    // The termination is recorded in boxes first; the hook set by onTerminate runs only if one was
    // given.
    if (terminate_)
        terminate_();
}
trv::YesNoIgnore ScriptedPrompts::AskYesNoIgnore(PromptIcon icon, const std::string& text)
{
    return boxes.AskYesNoIgnore(icon, text);
}
bool ScriptedPrompts::AskYesCancel(PromptIcon icon, const std::string& text)
{
    return boxes.AskYesCancel(icon, text);
}
std::optional<trv::FileChoice> ScriptedPrompts::ChooseOpenFile(const trv::FileRequest& request)
{
    return boxes.ChooseOpenFile(request);
}
std::optional<trv::FileChoice> ScriptedPrompts::ChooseSaveFile(const trv::FileRequest& request)
{
    return boxes.ChooseSaveFile(request);
}
std::optional<std::string> ScriptedPrompts::ChooseFolder(const std::string& title, const std::string& start)
{
    return boxes.ChooseFolder(title, start);
}
std::optional<uint32_t> ScriptedPrompts::ChooseColor(uint32_t initial)
{
    return boxes.ChooseColor(initial);
}
void ScriptedPrompts::OpenUrl(const std::string& url)
{
    boxes.OpenUrl(url);
}
bool ScriptedPrompts::OpenFolder(const std::string& path)
{
    return boxes.OpenFolder(path);
}

int ScriptedPrompts::ShowModal(QDialog& form)
{
    std::string name = form.objectName().toStdString();
    modalForms_.push_back(name);
    // Only the queue's front is matched: an unscripted or out-of-order form is counted and
    // rejected without being shown, and the front step stays queued.
    if (modals_.empty() || modals_.front().form != name) {
        ++unexpectedModals_;
        return QDialog::Rejected;
    }
    Modal step = std::move(modals_.front());
    modals_.pop_front();
    // The result starts as Rejected, so a step that accepts nothing, or has no drive, yields
    // Rejected; processEvents lets the shown form handle its pending events before it is driven.
    form.setResult(QDialog::Rejected);
    form.setModal(true);
    form.show();
    QCoreApplication::processEvents();
    if (step.drive)
        step.drive(form);
    if (form.isVisible())
        form.reject();
    return form.result();
}

}  // namespace consoletest
