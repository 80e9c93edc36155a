// The firmware dialog driven through its controls, with packages in a
// firmware folder of the test's own and the device API's update replaced by
// an injected call: the search, the package checks and their boxes, the
// update's busy state and every result box.
#include <cstdlib>
#include <cstring>
#include <future>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "console/firmware/FirmwarePackages.h"
#include "console/firmware/TFirmwareUpdate.h"
#include "console/forms/ClassColors.h"
#include "console/forms/QtGuiDispatcher.h"
#include "console/settings/Autoconfig.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/trvcore/Descriptors.h"
#include "platform/settings/IniFile.h"
#include "tests/console/firmware/FirmwarePackages.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/console/support/ScriptedPrompts.h"
#include "trvapi32_errors.h"

namespace {

using namespace trv::console;
using namespace fwtest;
using Prompts = trv::RecordingUiPrompts;

// SetUp writes both values into the program settings as ValidInputColor and InvalidInputColor, and
// the tests expect the edit's background to equal exactly one of them, so a change to either must
// be made in both places.
constexpr TColor kValid = 0x0000C000;    // green
constexpr TColor kInvalid = 0x000000FF;  // red

// Builds the card the dialog is shown for: its name and serial feed the LB_DeviceSelect label, its
// current version comes from the caller and its expected version is always kRequired.
trv::DeviceDescriptor MakeDevice(int type, uint32_t current)
{
    trv::DeviceDescriptor d;
    // EachResultCodeHasItsBox expects the update call to receive card 3, so this index is what the
    // dialog passes on.
    d.index = 3;
    d.deviceType = type;
    std::strncpy(d.productName, "TRV Grabber", sizeof d.productName);
    std::strncpy(d.serialNumber, "D001F0201", sizeof d.serialNumber);
    // The tests pass 0x00090002, which the dialog shows as 2.0.9, one below the 2.0.10 the
    // packages carry, or kRequired for a card that is already up to date.
    d.fpgaVersion = static_cast<int32_t>(current);
    d.expectedFpgaVersion = static_cast<int32_t>(kRequired);
    return d;
}

// Each test gets a fresh settings file, its own firmware folder through TRV_FIRMWARE_DIR and a
// registered console status, and the device API's update is replaced by a lambda that records each
// card and path and returns nextResult_.
class FirmwareDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing the settings file keeps a window position or LastFirmwareDir saved by an
        // earlier test from leaking in; ShowingFills reads this same path back.
        QFile::remove(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/Marovek/TRV_Console.ini");
        Autoconfig::WriteProgramInteger("ValidInputColor", static_cast<int>(kValid));
        Autoconfig::WriteProgramInteger("InvalidInputColor", static_cast<int>(kInvalid));
        folder_ = FreshDir("fw_dialog");
        // The dialog searches this folder: the download question and the first browse both name
        // folder_, which the tests check.
        setenv("TRV_FIRMWARE_DIR", folder_.c_str(), 1);
        // Registering status_ lets the tests read CONSOLE_STATE_FW_UPDATE during and after an
        // update; TearDown unregisters it before status_ is destroyed.
        trv::SetConsoleStatus(&status_);
        // WhileUpdatingTheDialogCannotBeClosed replaces this call with one that blocks until the
        // test releases it.
        dialog_.SetUpdateCall([this](int card, const char* path) {
            calls_.push_back({card, path});
            return nextResult_;
        });
    }
    void TearDown() override
    {
        dialog_.hide();
        trv::SetConsoleStatus(nullptr);
        // Unset so that no later test sees this fixture's folder.
        unsetenv("TRV_FIRMWARE_DIR");
        ui_.expectSettled();
    }

    // Shows the dialog for the device, as the control window's Update does.
    void Show(const trv::DeviceDescriptor* device)
    {
        dialog_.SetDevice(device);
        dialog_.show();
        // Lets queued events run, so the search and any prompts from showing are done before the
        // test looks at the controls.
        QCoreApplication::processEvents();
    }
    // Types the path's last character, so the edit's change handler runs as
    // for the operator's typing.
    void Type(const std::string& path)
    {
        const QString text = QString::fromStdString(path);
        dialog_.ED_UpdateFromFile->setText(text.left(text.size() - 1));
        QTest::keyClicks(dialog_.ED_UpdateFromFile, text.right(1));
    }
    // The Base palette role is the edit's background; FromQColor turns it into a TColor that can
    // be compared with kValid and kInvalid.
    TColor EditColor() const { return FromQColor(dialog_.ED_UpdateFromFile->palette().color(QPalette::Base)); }
    // Clicks Update, confirms, and waits for the dialog to close.
    void RunUpdate()
    {
        ASSERT_TRUE(dialog_.BTN_Upgrade->isEnabled());
        // The Yes is scripted before the click because the confirmation box is asked as soon as
        // Update is pressed.
        ui_.boxes.Script(Prompts::YesNoAnswer{true});
        QTest::mouseClick(dialog_.BTN_Upgrade, Qt::LeftButton);
        // Polled, because the dialog closes only after the update call returns and its result
        // boxes are shown.
        ASSERT_TRUE(consoletest::WaitUntil([&] { return !dialog_.isVisible(); })) << "the dialog never closed";
    }
    // Drains the recorded prompts and keeps only their texts, so a later call sees only newer
    // prompts.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& p : ui_.takePrompts())
            texts.push_back(p.text);
        return texts;
    }

    // Declared before dialog_, so the prompt recorder, the dispatcher and the status are built
    // before the dialog and destroyed after it, members going in reverse order.
    consoletest::ScriptedPrompts ui_;
    ScopedPrompts scopedPrompts_{&ui_};
    QtGuiDispatcher gui_;
    trv::ScopedGuiDispatcher scopedGui_{&gui_};
    trv::ConsoleStatus status_;
    std::string folder_;
    struct Call {
        int card;
        std::string path;
    };
    std::vector<Call> calls_;
    int nextResult_ = 0;
    TFirmwareUpdate dialog_;
};

TEST_F(FirmwareDialogTest, ShowingFillsTheDialogAndPicksTheQualifyingPackage)
{
    // Two DP packages, 2.0.9 and 2.0.10: only the one matching the required version is picked,
    // even under an upper-case name and extension.
    Put(folder_, "older.vxf", Package(DEVTYPEID_DP, 2, 0, 9));
    const std::string right = Put(folder_, "Right.VXF", Package(DEVTYPEID_DP, 2, 0, 10));
    const trv::DeviceDescriptor device = MakeDevice(4, 0x00090002);
    Show(&device);
    EXPECT_EQ(dialog_.windowTitle(), "Firmware Update");
    EXPECT_EQ(dialog_.LB_DeviceSelect->text(), "TRV Grabber [D001F0201]:");
    EXPECT_EQ(dialog_.LB_TRVModel->text(), "Model: TRV-04 DP");
    EXPECT_EQ(dialog_.LB_CurrentFW->text(), "Current Version: 2.0.9");
    EXPECT_EQ(dialog_.LB_ReqFW->text(), "Required Version: 2.0.10");
    EXPECT_EQ(dialog_.ED_UpdateFromFile->text().toStdString(), right);
    EXPECT_EQ(dialog_.LB_NewFirmwareVer->text(), "File Firmware Version: 2.0.10");
    EXPECT_EQ(EditColor(), kValid);
    EXPECT_TRUE(dialog_.BTN_Upgrade->isEnabled());
    EXPECT_TRUE(dialog_.ED_UpdateFromFile->isEnabled());
    EXPECT_FALSE(dialog_.PNL_UpdateProcess->isVisible());
    EXPECT_TRUE(Texts().empty());
    consoletest::SaveScreenshot(dialog_, "firmware_idle");

    // Cancel: no update is made, and the dialog's place is kept.
    dialog_.move(140, 90);
    QTest::mouseClick(dialog_.BTN_Close, Qt::LeftButton);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
    EXPECT_TRUE(calls_.empty());
    const trv::IniFile ini = trv::IniFile::load(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")).toStdString() +
                                                "/Marovek/TRV_Console.ini");
    EXPECT_EQ(ini.integer("FirmwareUpdate", "FirmwareUpdate_Left", -1), 140);
    EXPECT_EQ(ini.integer("FirmwareUpdate", "FirmwareUpdate_Top", -1), 90);
}

TEST_F(FirmwareDialogTest, AModelThatCannotBeUpdatedOffersNothing)
{
    Put(folder_, "dp.vxf", Package(DEVTYPEID_DP, 2, 0, 10));
    // A card already at the required version still gets Upgrade enabled, so the later disabled
    // state comes from the unknown type or the missing device alone.
    const trv::DeviceDescriptor dp = MakeDevice(4, kRequired);
    Show(&dp);
    ASSERT_TRUE(dialog_.BTN_Upgrade->isEnabled());
    dialog_.hide();

    const trv::DeviceDescriptor unknown = MakeDevice(255, kRequired);
    for (const trv::DeviceDescriptor* device : {&unknown, static_cast<const trv::DeviceDescriptor*>(nullptr)}) {
        SCOPED_TRACE(device ? "unknown type" : "no device");
        Show(device);
        if (device) {
            EXPECT_EQ(dialog_.LB_TRVModel->text(), "Model: -Unknown- [Cannot update]");
        }
        EXPECT_FALSE(dialog_.LB_UpdateFromFile->isEnabled());
        EXPECT_FALSE(dialog_.ED_UpdateFromFile->isEnabled());
        EXPECT_FALSE(dialog_.BTN_BrowseUpdate->isEnabled());
        // The edit keeps the last showing's file, which this device cannot take.
        EXPECT_FALSE(dialog_.ED_UpdateFromFile->text().isEmpty());
        EXPECT_FALSE(dialog_.BTN_Upgrade->isEnabled());
        // No prompt means no search ran and no download question was asked.
        EXPECT_TRUE(Texts().empty()) << "no search";
        dialog_.hide();
    }
}

TEST_F(FirmwareDialogTest, WithoutAPackageTheDownloadIsOffered)
{
    // The folder holds only an LVDS package, which this type 3 card does not take, so the download
    // question comes up; it names the folder with a trailing slash.
    Put(folder_, "lvds.vxf", Package(DEVTYPEID_LVDS, 2, 0, 10));
    const trv::DeviceDescriptor device = MakeDevice(3, 0x00090002);
    const std::string question = "No compatible firmware files located in folder\n'" + folder_ +
                                 "/'\nRequired version is 2.0.10\n\nWould you like to download firmware file?";
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        ui_.boxes.Script(Prompts::YesNoAnswer{yes});
        Show(&device);
        const std::vector<Prompts::Prompt> prompts = ui_.takePrompts();
        // No gives the question alone; Yes adds a second prompt that opens kDownloadPage.
        ASSERT_EQ(prompts.size(), yes ? 2u : 1u);
        EXPECT_EQ(prompts[0].text, question);
        EXPECT_EQ(prompts[0].icon, trv::PromptIcon::Warning);
        if (yes) {
            EXPECT_EQ(prompts[1].kind, Prompts::Kind::OpenUrl);
            EXPECT_EQ(prompts[1].text, TFirmwareUpdate::kDownloadPage);
        }
        EXPECT_TRUE(dialog_.isVisible());
        EXPECT_TRUE(dialog_.ED_UpdateFromFile->text().isEmpty());
        EXPECT_FALSE(dialog_.BTN_Upgrade->isEnabled());
        dialog_.hide();
    }
}

TEST_F(FirmwareDialogTest, AMismatchingPackageIsWarnedAboutAndStillAllowed)
{
    // The package sits outside the firmware folder, so the first showing finds nothing; the
    // scripted No answers the download question and takePrompts discards it.
    const std::string other = FreshDir("fw_dialog_other");
    const std::string older = Put(other, "older.vxf", Package(DEVTYPEID_KSTO, 2, 0, 9));
    ui_.boxes.Script(Prompts::YesNoAnswer{false});
    const trv::DeviceDescriptor device = MakeDevice(3, 0x00090002);
    Show(&device);
    ui_.takePrompts();

    ui_.boxes.Script(Prompts::FileAnswer{trv::FileChoice{older, 1}});
    QTest::mouseClick(dialog_.BTN_BrowseUpdate, Qt::LeftButton);
    const std::vector<Prompts::Prompt> prompts = ui_.takePrompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].kind, Prompts::Kind::OpenFile);
    // The first browse starts in the firmware folder; after a file is chosen, LastFirmwareDir
    // holds that file's folder, checked below.
    EXPECT_EQ(prompts[0].file.folder, folder_) << "the firmware folder until a file was chosen";
    ASSERT_EQ(prompts[0].file.filters.size(), 1u);
    EXPECT_EQ(prompts[0].file.filters[0].description, "TRV Firmware Files");
    EXPECT_EQ(prompts[0].file.filters[0].patterns, std::vector<std::string>{"*.vxf"});
    EXPECT_EQ(prompts[1].icon, trv::PromptIcon::Warning);
    // A version mismatch only warns: the edit stays valid and Upgrade stays enabled.
    EXPECT_EQ(prompts[1].text,
              "The file contains an incompatible firmware version\n\nRequired Version 2.0.10 <> File Version 2.0.9");
    EXPECT_EQ(Autoconfig::ReadProgramString("LastFirmwareDir", ""), other);
    EXPECT_EQ(dialog_.ED_UpdateFromFile->text().toStdString(), older);
    EXPECT_EQ(dialog_.LB_NewFirmwareVer->text(), "File Firmware Version: 2.0.9");
    EXPECT_EQ(EditColor(), kValid);
    EXPECT_TRUE(dialog_.BTN_Upgrade->isEnabled());
    consoletest::SaveScreenshot(dialog_, "firmware_warned");

    // The next browse starts where the last file came from.
    ui_.boxes.Script(Prompts::FileAnswer{std::nullopt});
    QTest::mouseClick(dialog_.BTN_BrowseUpdate, Qt::LeftButton);
    const std::vector<Prompts::Prompt> again = ui_.takePrompts();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].file.folder, other);
    EXPECT_EQ(dialog_.ED_UpdateFromFile->text().toStdString(), older);

    // And the mismatching package goes to the card.
    RunUpdate();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].path, older);
    // Drains the confirmation and result boxes without checking them.
    Texts();
}

TEST_F(FirmwareDialogTest, APackageThatFailsItsCheckCannotBeSent)
{
    const std::string good = Put(folder_, "good.vxf", Package(DEVTYPEID_DP, 2, 0, 10));
    std::vector<uint8_t> badSum = Package(DEVTYPEID_DP, 2, 0, 10);
    // Flipping one bit inside the header makes its sum fail while the file is otherwise a valid DP
    // package.
    badSum[10] ^= 1;
    const struct {
        const char* what;
        std::string path;
        std::string box;  // empty: none
    } rows[] = {
        {"missing", folder_ + "/gone.vxf", ""},
        {"a folder", FreshDir("fw_dialog/folder.vxf"), ""},
        {"bad header sum", Put(folder_, "sum.vxf", badSum), "Checksum error on file header '" + folder_ + "/sum.vxf'."},
        {"other card's package", Put(folder_, "lvds.vxf", Package(DEVTYPEID_LVDS, 2, 0, 10)), kBlocksMissing},
    };
    const trv::DeviceDescriptor device = MakeDevice(4, 0x00090002);
    Show(&device);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a valid choice, so the bad path is always a change that has to turn
        // the edit red and disable Upgrade.
        Type(good);
        ASSERT_TRUE(dialog_.BTN_Upgrade->isEnabled());
        Type(r.path);
        EXPECT_EQ(Texts(), r.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.box});
        EXPECT_EQ(EditColor(), kInvalid);
        EXPECT_FALSE(dialog_.BTN_Upgrade->isEnabled());
        // A missing file or a folder gives no box and a disabled version label; the two files that
        // exist but fail give a box and an enabled label.
        EXPECT_EQ(dialog_.LB_NewFirmwareVer->isEnabled(), !r.box.empty()) << "follows the file's existence";
    }
}

TEST_F(FirmwareDialogTest, EachResultCodeHasItsBox)
{
    // One package per type, so each device type in the rows finds a file when shown.
    Put(folder_, "dp.vxf", Package(DEVTYPEID_DP, 2, 0, 10));
    Put(folder_, "ksto.vxf", Package(DEVTYPEID_KSTO, 2, 0, 10));
    Put(folder_, "lvds.vxf", Package(DEVTYPEID_LVDS, 2, 0, 10));
    const std::string dpBox =
        "Don't forget to update the DP firmware with Quenfor\r\n\r\nYou can install Quenfor from the DP Software "
        "package";
    const struct {
        int deviceType;
        int code;
        std::vector<std::string> boxes;
    } rows[] = {
        {4, 0, {"Update completed succesffully", dpBox}},
        {3, 0, {"Update completed succesffully"}},
        {2, ERR_FILE_NOT_FOUND, {"Update failed: Failed to open firmware file"}},
        {4, ERR_EXECUTABLE_NOT_FOUND, {"Update failed: Updater software not found"}},
        {4,
         ERR_SERVICE_DRIVER_MISSING,
         {"Update failed: Service device driver not installed.\r\n\r\nPlease, Restart your system.\r\nIf the problem "
          "persists, try re-installing TRV Software Package."}},
        {4, ERR_FIRMWARE_UPDATE_TIMEOUT, {"Update failed: Update timed out"}},
        {4, ERR_NO_SUCH_DEVICE, {"Update failed: Device not found"}},
        {4, ERR_GENERIC, {"Update failed"}},
        {4, 1, {"Update failed"}},
        {4, ERR_DEVICE_ALREADY_OPEN, {"Update failed"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const trv::DeviceDescriptor device = MakeDevice(r.deviceType, 0x00090002);
        Show(&device);
        // RunUpdate empties the edit each time, so this checks that showing refilled it before the
        // update.
        ASSERT_FALSE(dialog_.ED_UpdateFromFile->text().isEmpty());
        const std::string chosen = dialog_.ED_UpdateFromFile->text().toStdString();
        nextResult_ = r.code;
        // Cleared per row, so the single-call check below counts only this row's update.
        calls_.clear();
        RunUpdate();
        std::vector<Prompts::Prompt> prompts = ui_.takePrompts();
        // The first prompt is always the confirmation; the result boxes follow it.
        ASSERT_EQ(prompts.size(), 1 + r.boxes.size());
        EXPECT_EQ(prompts[0].icon, trv::PromptIcon::Question);
        EXPECT_EQ(prompts[0].text,
                  "Updating the firmware can take up to 10 minutes.\r\nTRV Console may appear non responsive during "
                  "the update procedure.\r\n\r\nAre you sure you wish to proceed?");
        for (size_t i = 0; i < r.boxes.size(); ++i) {
            EXPECT_EQ(prompts[1 + i].text, r.boxes[i]);
            // Information for success, Error for any non-zero code; code 1 and
            // ERR_DEVICE_ALREADY_OPEN both fall back to the plain "Update failed".
            EXPECT_EQ(prompts[1 + i].icon, r.code == 0 ? trv::PromptIcon::Information : trv::PromptIcon::Error);
        }
        // The dialog is accepted after any attempt, and ResultCode carries the call's return
        // value.
        EXPECT_EQ(dialog_.result(), QDialog::Accepted) << "OK after any attempt";
        EXPECT_EQ(dialog_.ResultCode(), r.code);
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].card, 3);
        EXPECT_EQ(calls_[0].path, chosen);
        // After any result the edit is emptied, Upgrade disabled, the dialog enabled again and the
        // update state cleared.
        EXPECT_TRUE(dialog_.ED_UpdateFromFile->text().isEmpty());
        EXPECT_FALSE(dialog_.BTN_Upgrade->isEnabled());
        EXPECT_TRUE(dialog_.isEnabled());
        EXPECT_FALSE(status_.Get(trv::CONSOLE_STATE_FW_UPDATE));
    }
}

TEST_F(FirmwareDialogTest, NoAtTheConfirmationStartsNothing)
{
    Put(folder_, "fw.vxf", Package(DEVTYPEID_DP, 2, 0, 10));
    const trv::DeviceDescriptor device = MakeDevice(4, 0x00090002);
    Show(&device);
    ui_.boxes.Script(Prompts::YesNoAnswer{false});
    QTest::mouseClick(dialog_.BTN_Upgrade, Qt::LeftButton);
    // The one prompt is the confirmation itself, answered No.
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_TRUE(dialog_.isEnabled());
    EXPECT_TRUE(calls_.empty());
}

TEST_F(FirmwareDialogTest, WhileUpdatingTheDialogCannotBeClosed)
{
    Put(folder_, "fw.vxf", Package(DEVTYPEID_DP, 2, 0, 10));
    const trv::DeviceDescriptor device = MakeDevice(4, 0x00090002);
    Show(&device);
    // entered tells the test the worker is inside the update call; release's future keeps that
    // call blocked until the test chooses the result.
    std::promise<void> entered;
    std::promise<int> release;
    std::shared_future<int> result = release.get_future().share();
    dialog_.SetUpdateCall([&](int, const char*) {
        entered.set_value();
        return result.get();
    });
    ui_.boxes.Script(Prompts::YesNoAnswer{true});
    QTest::mouseClick(dialog_.BTN_Upgrade, Qt::LeftButton);
    // Waiting for entered before processing events makes sure the busy state has been set up by
    // the time the controls are checked.
    entered.get_future().wait();
    QCoreApplication::processEvents();

    EXPECT_TRUE(status_.Get(trv::CONSOLE_STATE_FW_UPDATE));
    EXPECT_TRUE(dialog_.PNL_UpdateProcess->isVisible());
    EXPECT_FALSE(dialog_.isEnabled());
    for (QWidget* w :
         std::initializer_list<QWidget*>{dialog_.ED_UpdateFromFile, dialog_.BTN_BrowseUpdate, dialog_.BTN_Close,
                                         dialog_.BTN_Upgrade, dialog_.LB_TRVModel, dialog_.LB_NewFirmwareVer})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Esc and the window's close button.
    QTest::keyClick(&dialog_, Qt::Key_Escape);
    dialog_.close();
    dialog_.reject();
    EXPECT_TRUE(dialog_.isVisible());
    // The marquee moves while the worker waits.
    const int before = dialog_.PB_UpdateProcess->value();
    EXPECT_TRUE(consoletest::WaitUntil([&] { return dialog_.PB_UpdateProcess->value() != before; }));
    consoletest::SaveScreenshot(dialog_, "firmware_updating");

    // Returning 0 from the blocked call takes the success path, whose DP card adds the reminder
    // box.
    release.set_value(0);
    ASSERT_TRUE(consoletest::WaitUntil([&] { return !dialog_.isVisible(); }));
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Updating the firmware can take up to 10 minutes.\r\nTRV Console may appear non responsive "
                           "during the update procedure.\r\n\r\nAre you sure you wish to proceed?",
                           "Update completed succesffully",
                           "Don't forget to update the DP firmware with Quenfor\r\n\r\nYou can install Quenfor from "
                           "the DP Software package"}));
    EXPECT_FALSE(status_.Get(trv::CONSOLE_STATE_FW_UPDATE));
    // isVisibleTo is used because the closed dialog would make isVisible false anyway; this checks
    // the panel was hidden in its own right.
    EXPECT_FALSE(dialog_.PNL_UpdateProcess->isVisibleTo(&dialog_));
}

}  // namespace
