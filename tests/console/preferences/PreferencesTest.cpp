// The preferences dialog driven through its widgets: what takes effect at
// once, what Apply stores, what Cancel and the window's close button undo.
#include <cstdlib>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "console/forms/ClassColors.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "platform/settings/IniFile.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/console/support/ScriptedPrompts.h"

namespace {

using namespace trv::console;
using trv::RecordingUiPrompts;

// The settings file the dialog stores into, under the folder named by XDG_CONFIG_HOME; SetUp
// deletes it and Ini reads it back, so each test starts from the built-in defaults.
QString IniPath()
{
    return QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/Marovek/TRV_Console.ini";
}

class PreferencesTest : public ::testing::Test {
protected:
    // Removing the file before each test keeps values stored by an earlier test's Apply or close
    // button from reaching this one.
    void SetUp() override { QFile::remove(IniPath()); }
    void TearDown() override
    {
        // The dialog goes before prompts_.expectSettled() runs, so anything its destruction asks
        // of the prompts falls inside that check.
        prefs_.reset();
        prompts_.expectSettled();
    }

    // An existing dialog is shown again rather than rebuilt, so after Apply or Cancel the same
    // object, and a reference taken earlier such as p, keeps working.
    TPreferences& Open()
    {
        if (!prefs_)
            prefs_ = std::make_unique<TPreferences>();
        prefs_->show();
        return *prefs_;
    }
    // A fresh dialog has only the ini file to go on, which is how the tests tell stored values
    // from values merely in effect.
    void Reopen()
    {
        prefs_.reset();
        Open();
    }
    template <typename T>
    T* Control(const char* name)
    {
        // A missing object name records a non-fatal failure naming it and yields nullptr.
        T* c = prefs_->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void Click(const char* button) { QTest::mouseClick(Control<QAbstractButton>(button), Qt::LeftButton); }
    QString Label(const char* name) { return Control<QLabel>(name)->text(); }
    // The colour in the middle of a sample.
    QColor Sample(const char* name)
    {
        // The pixel at (width / 2, height / 2) of the label's pixmap, e.g. (10, 5) of a 20x10
        // sample, so an edge drawn around it does not count.
        QImage image = Control<QLabel>(name)->pixmap().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    // Loaded anew on each call, so it sees what the dialog has written up to that moment.
    static trv::IniFile Ini() { return trv::IniFile::load(IniPath().toStdString()); }

    consoletest::ScriptedPrompts prompts_;
    // Takes prompts_'s address, so it must be declared after it: members are built in order and
    // destroyed in reverse.
    ScopedPrompts scoped_{&prompts_};
    std::unique_ptr<TPreferences> prefs_;
};

// Without visual clues both colours read as clWindow while the samples show clBtnFace; the frame
// queue budget is in bytes, 500 << 20 = 524288000.
TEST_F(PreferencesTest, DefaultsWithoutVisualCluesShowTheWindowColour)
{
    TPreferences& p = Open();
    EXPECT_EQ(p.GetValidColor(), clWindow);
    EXPECT_EQ(p.GetInvalidColor(), clWindow);
    EXPECT_EQ(Sample("IMG_ValidColor"), ToQColor(clBtnFace));
    EXPECT_EQ(Sample("IMG_InvalidColor"), ToQColor(clBtnFace));
    EXPECT_FALSE(Control<QPushButton>("BTN_SetValidInputColor")->isEnabled());
    EXPECT_EQ(p.GetJpgQuality(), 95);
    EXPECT_EQ(p.GetPngLevel(), 1);
    EXPECT_EQ(p.GetFrameQueueBudget(), 500 << 20);
    EXPECT_TRUE(p.GetAutoMinimize());
    EXPECT_TRUE(p.GetAutoBrowse());
    EXPECT_EQ(Label("LB_PNGOption"), "Lowest compression");
    EXPECT_EQ(Label("LB_JPGQuality"), "Quality level 95");
    consoletest::SaveScreenshot(p, "preferences_defaults");
}

TEST_F(PreferencesTest, PngLabelsFollowTheSlider)
{
    Open();
    struct Case {
        int level;
        const char* text;
    };
    // Levels 0, 1 and 9 have their own wording; any other level reads "Compression level N", as 5
    // shows.
    for (const Case& c : {Case{0, "No Compression"}, Case{1, "Lowest compression"}, Case{5, "Compression level 5"},
                          Case{9, "Best compression"}}) {
        Control<QScrollBar>("SB_PNGOption")->setValue(c.level);
        EXPECT_EQ(Label("LB_PNGOption"), c.text);
        EXPECT_EQ(prefs_->GetPngLevel(), c.level);
    }
}

TEST_F(PreferencesTest, ApplyStoresEverythingAndColoursShowWithClues)
{
    TPreferences& p = Open();
    Click("CB_UseVisualClues");
    // Each answer is scripted before the click that opens the colour dialog, one answer per click.
    prompts_.boxes.Script(RecordingUiPrompts::ColorAnswer{0x0000FF00});
    Click("BTN_SetValidInputColor");
    prompts_.boxes.Script(RecordingUiPrompts::ColorAnswer{0x000000FF});
    Click("BTN_SetInvalidInputColor");
    EXPECT_EQ(Sample("IMG_ValidColor"), QColor(0, 255, 0));
    // A chosen colour shows in the sample at once but reaches GetValidColor only through Apply.
    EXPECT_EQ(p.GetValidColor(), clWindow) << "a pending colour is not the stored one yet";
    ASSERT_EQ(prompts_.takePrompts().size(), 2u);
    Control<QScrollBar>("SB_JPGOption")->setValue(70);
    // The spin box counts megabytes and takes effect before Apply: 600 gives 600 << 20 bytes.
    Control<QSpinBox>("UD_FQMem")->setValue(600);
    EXPECT_EQ(p.GetFrameQueueBudget(), 600 << 20);
    Click("BTN_Apply");
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_FALSE(p.isVisible());

    trv::IniFile ini = Ini();
    EXPECT_EQ(ini.integer("_ProgramConfig_", "ValidInputColor", 0), 0x0000FF00);
    EXPECT_EQ(ini.integer("_ProgramConfig_", "InvalidInputColor", 0), 0x000000FF);
    EXPECT_EQ(ini.value("_ProgramConfig_", "JPGOption"), "70");
    EXPECT_EQ(ini.value("_ProgramConfig_", "PNGOption"), "1");
    EXPECT_EQ(ini.value("_ProgramConfig_", "FrameQMem"), "600");
    // Apply writes SnapshotMem too, 300, though the test never touches it.
    EXPECT_EQ(ini.value("_ProgramConfig_", "SnapshotMem"), "300");
    // The check box goes to the "Preferences" section as "1", apart from the numbers in
    // "_ProgramConfig_".
    EXPECT_EQ(ini.value("Preferences", "CB_UseVisualClues_Checked"), "1");

    Reopen();
    EXPECT_EQ(prefs_->GetValidColor(), 0x0000FF00u);
    EXPECT_EQ(prefs_->GetInvalidColor(), 0x000000FFu);
    EXPECT_EQ(prefs_->GetJpgQuality(), 70);
    EXPECT_TRUE(Control<QPushButton>("BTN_SetValidInputColor")->isEnabled());
    consoletest::SaveScreenshot(*prefs_, "preferences_clues");
}

// Apply first stores clues on, so the colour button is enabled for the second Open; Cancel then
// takes JPG quality back from 80 to the stored 95.
TEST_F(PreferencesTest, CancelRestoresTheStoredValuesAndDropsAPendingColour)
{
    TPreferences& p = Open();
    Click("CB_UseVisualClues");
    Click("BTN_Apply");
    Open();
    prompts_.boxes.Script(RecordingUiPrompts::ColorAnswer{0x00123456});
    Click("BTN_SetValidInputColor");
    Control<QScrollBar>("SB_JPGOption")->setValue(80);
    EXPECT_EQ(p.GetJpgQuality(), 80) << "in effect as soon as it moves";
    Click("BTN_Cancel");
    EXPECT_EQ(p.result(), QDialog::Rejected);
    EXPECT_EQ(p.GetJpgQuality(), 95);
    EXPECT_EQ(Label("LB_JPGQuality"), "Quality level 95");
    EXPECT_EQ(p.GetValidColor(), clWindow);

    // The colour dialog opens with the stored colour again, not the dropped one.
    Open();
    // A nullopt answer leaves the colour dialog without a choice; the prompts taken before it are
    // dropped so that only this click's prompt is counted.
    prompts_.boxes.Script(RecordingUiPrompts::ColorAnswer{std::nullopt});
    prompts_.takePrompts();
    Click("BTN_SetValidInputColor");
    auto asked = prompts_.takePrompts();
    ASSERT_EQ(asked.size(), 1u);
    // The prompt's text carries the colour the dialog opens with, written as a decimal number.
    EXPECT_EQ(asked[0].text, std::to_string(clWindow));
}

TEST_F(PreferencesTest, DefaultsThenCancelLeaveEverythingAsStored)
{
    Open();
    Click("CB_UseVisualClues");
    Click("CB_AutoBrowse");
    Control<QScrollBar>("SB_PNGOption")->setValue(9);
    Click("BTN_Apply");
    Open();
    // BitBtn1 puts the defaults into the widgets (clues off, AutoBrowse on, PNG level 1) without
    // storing them; Cancel then brings back what Apply stored.
    Click("BitBtn1");
    EXPECT_FALSE(Control<QCheckBox>("CB_UseVisualClues")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("CB_AutoBrowse")->isChecked());
    EXPECT_EQ(prefs_->GetPngLevel(), 1);
    Click("BTN_Cancel");
    EXPECT_TRUE(Control<QCheckBox>("CB_UseVisualClues")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("CB_AutoBrowse")->isChecked());
    EXPECT_FALSE(prefs_->GetAutoBrowse());
    EXPECT_EQ(prefs_->GetPngLevel(), 9);
    EXPECT_EQ(Label("LB_PNGOption"), "Best compression");
    EXPECT_TRUE(Control<QPushButton>("BTN_SetValidInputColor")->isEnabled());
}

// Closing stores the check boxes under "Preferences" but writes no JPGOption; quality 80 stays in
// effect for this run, and a new dialog reads 95 again.
TEST_F(PreferencesTest, TheCloseButtonStoresTheCheckBoxesButNotTheNumbers)
{
    TPreferences& p = Open();
    Click("CB_AutoBrowse");
    Control<QScrollBar>("SB_JPGOption")->setValue(80);
    p.close();
    EXPECT_EQ(p.result(), QDialog::Rejected);
    EXPECT_EQ(p.GetJpgQuality(), 80) << "kept in effect for this run";
    trv::IniFile ini = Ini();
    EXPECT_EQ(ini.value("Preferences", "CB_AutoBrowse_Checked"), "0");
    EXPECT_FALSE(ini.value("_ProgramConfig_", "JPGOption").has_value());
    Reopen();
    EXPECT_EQ(prefs_->GetJpgQuality(), 95);
    EXPECT_FALSE(prefs_->GetAutoBrowse());
}

// Out-of-range stored values are clamped: JPG 500 becomes 100, PNG -3 becomes 0, and FrameQMem 5
// becomes 100, that is 100 << 20 bytes.
TEST_F(PreferencesTest, StoredValuesOutsideTheRangesTakeTheNearestEnd)
{
    Autoconfig::WriteProgramInteger("JPGOption", 500);
    Autoconfig::WriteProgramInteger("PNGOption", -3);
    Autoconfig::WriteProgramInteger("FrameQMem", 5);
    Open();
    EXPECT_EQ(prefs_->GetJpgQuality(), 100);
    EXPECT_EQ(prefs_->GetPngLevel(), 0);
    EXPECT_EQ(prefs_->GetFrameQueueBudget(), 100 << 20);
    EXPECT_EQ(Label("LB_JPGQuality"), "Quality level 100");
}

}  // namespace
