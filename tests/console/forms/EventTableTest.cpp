// A form's event table runs its handlers for what the user does, never for
// what code sets, and fires a row on request with the control as sender.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/TRadioGroup.h"

namespace {

using namespace trv::console;

TEST(EventTable, UserActionsRunHandlersAndCodeChangesDoNot)
{
    QDialog form;
    // The table is made a child of the form, and EventTable::Of finds it again from the form.
    auto* events = new EventTable(&form);
    auto* edit = MakeControl<QLineEdit>(&form, "ED_Name", 1);
    auto* check = MakeControl<QCheckBox>(&form, "CB_Flag", 2);
    auto* combo = MakeControl<QComboBox>(&form, "CB_List", 3);
    auto* group = MakeControl<TRadioGroup>(&form, "RG_Mode", 4);
    combo->addItems({"a", "b"});
    group->SetItems({"x", "y"});
    std::vector<std::string> log;
    // Each handler logs its event name with the sender's object name, or "-" when the sender is
    // null.
    auto logged = [&](const char* what) {
        return [&log, what](QObject* sender) {
            log.push_back(std::string(what) + ":" + (sender ? sender->objectName().toStdString() : "-"));
        };
    };
    events->Add(edit, FormEvent::Change, logged("Change"));
    events->Add(check, FormEvent::Click, logged("Click"));
    events->Add(combo, FormEvent::Change, logged("Change"));
    events->Add(group, FormEvent::Click, logged("Click"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Values set from code must not run any handler, so the log stays empty.
    edit->setText("code");
    check->setChecked(true);
    combo->setCurrentIndex(1);
    group->SetItemIndex(1);
    EXPECT_TRUE(log.empty());

    QTest::keyClick(edit, Qt::Key_A);
    QTest::mouseClick(check, Qt::LeftButton);
    // Clicking a radio button reports Click with the group, not the button, as sender, and selects
    // item 0.
    group->findChildren<QAbstractButton*>().first()->click();
    EXPECT_EQ(log, (std::vector<std::string>{"Change:ED_Name", "Click:CB_Flag", "Click:RG_Mode"}));
    EXPECT_EQ(group->ItemIndex(), 0);

    log.clear();
    // Fire runs the combo's Change row and returns true; with no Click row it returns false and
    // logs nothing.
    EXPECT_TRUE(events->Fire(combo, FormEvent::Change));
    EXPECT_FALSE(events->Fire(combo, FormEvent::Click));
    EXPECT_EQ(log, (std::vector<std::string>{"Change:CB_List"}));
    EXPECT_EQ(EventTable::Of(&form), events);

    delete edit;
    // Deleting the control removes its row from the table.
    EXPECT_FALSE(events->Has(edit, FormEvent::Change));
}

}  // namespace
