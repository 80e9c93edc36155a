// The Qt prompts: the buttons each box offers and what each answer returns,
// and the file dialog's filters in either letter case.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "console/forms/QtPrompts.h"

namespace {

using namespace trv;
using namespace trv::console;

// Clicks the button of the next box that opens, after noting the box's buttons and text.
struct BoxClicker {
    explicit BoxClicker(QMessageBox::StandardButton button) : click(button) {}

    QMessageBox::StandardButton click;
    QMessageBox::StandardButtons seen{};
    QString text;
    QString title;

    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                arm();
                return;
            }
            seen = box->standardButtons();
            text = box->text();
            title = box->windowTitle();
            box->button(click)->click();
        });
    }
};

TEST(QtPrompts, BoxesOfferTheirButtonsAndReturnTheAnswer)
{
    bool terminated = false;
    QtPrompts prompts([&] { terminated = true; });

    BoxClicker ok(QMessageBox::Ok);
    ok.arm();
    prompts.ShowMessage(PromptIcon::Error, "first line\r\nsecond\rthird");
    EXPECT_EQ(ok.seen, QMessageBox::Ok);
    EXPECT_EQ(ok.text, "first line\nsecond\nthird");
    EXPECT_EQ(ok.title, "Error");

    BoxClicker yes(QMessageBox::Yes);
    yes.arm();
    EXPECT_TRUE(prompts.AskYesNo(PromptIcon::Question, "Go?"));
    EXPECT_EQ(yes.seen, QMessageBox::Yes | QMessageBox::No);

    BoxClicker ignore(QMessageBox::Ignore);
    ignore.arm();
    EXPECT_EQ(prompts.AskYesNoIgnore(PromptIcon::Warning, "Overwrite?"), YesNoIgnore::Ignore);
    EXPECT_EQ(ignore.seen, QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore);

    BoxClicker cancel(QMessageBox::Cancel);
    cancel.arm();
    EXPECT_FALSE(prompts.AskYesCancel(PromptIcon::Question, "Update?"));
    EXPECT_EQ(cancel.seen, QMessageBox::Yes | QMessageBox::Cancel);

    prompts.TerminateApplication();
    EXPECT_TRUE(terminated);
}

TEST(QtPrompts, FiltersMatchEitherCase)
{
    EXPECT_EQ(NameFilter({"JPEG files", {"*.JPG"}}), "JPEG files (*.JPG *.jpg)");
    EXPECT_EQ(NameFilter({"Any", {"*.*"}}), "Any (*.*)");
    EXPECT_EQ(NameFilter({"Maps", {"*.csv", "*.Txt"}}), "Maps (*.csv *.CSV *.Txt *.txt *.TXT)");
    EXPECT_EQ(BoxText("a\r\nb\r\n\r\nc"), "a\nb\n\nc");
}

}  // namespace
