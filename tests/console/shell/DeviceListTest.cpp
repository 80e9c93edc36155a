// The device list: what is restored from the last run, the radio and button
// rules, opening and closing each kind of device, and the rescan.
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>

#include "console/firmware/TFirmwareUpdate.h"
#include "tests/console/shell/ShellFixture.h"

namespace {

using namespace shelltest;

class DeviceListTest : public ShellFixture {
protected:
    static constexpr const char* kTwoCards = R"({ "cards": [
        { "model": "hdmi-dvi", "serial": "K001F0101", "product": "TRV HDMI" },
        { "model": "displayport", "serial": "D001F0201", "product": "TRV DP" } ] })";
};

TEST_F(DeviceListTest, TheLastDeviceAndInputComeBackTogether)
{
    UseBench(kTwoCards);
    WriteIni("[_ProgramConfig_]\nLastDevice=TRV DP [D001F0201]\nLastInput=DisplayPort\n");
    StartToList();
    EXPECT_TRUE(DeviceRadio(1)->isChecked());
    EXPECT_TRUE(InputRadio(1, 0)->isChecked());
    EXPECT_FALSE(DeviceRadio(0)->isChecked());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());
    EXPECT_EQ(Main().Selection().rememberedDeviceRadio, DeviceRadio(1));
    EXPECT_EQ(Main().Selection().deviceIndex, 1);
    EXPECT_EQ(Main().Selection().inputCaption, "DisplayPort");
}

TEST_F(DeviceListTest, AStoredInputWithoutItsDeviceIsNotRestored)
{
    UseBench(kTwoCards);
    WriteIni("[_ProgramConfig_]\nLastDevice=TRV HDMI [K999]\nLastInput=HDMI\n");
    StartToList();
    const auto devices = Main().findChildren<QRadioButton*>(QRegularExpression("^RB_Device"));
    const auto inputs = Main().findChildren<QRadioButton*>(QRegularExpression("^RB_Input"));
    ASSERT_EQ(devices.size(), 2);
    ASSERT_FALSE(inputs.isEmpty());
    for (QRadioButton* r : devices + inputs)
        EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
    EXPECT_FALSE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_FALSE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());

    // Choosing an input chooses its device too.
    Click(InputRadio(0, 1));
    EXPECT_TRUE(DeviceRadio(0)->isChecked());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());
    // An input of the other device clears the first device's inputs.
    Click(InputRadio(1, 0));
    EXPECT_TRUE(DeviceRadio(1)->isChecked());
    EXPECT_FALSE(DeviceRadio(0)->isChecked());
    EXPECT_FALSE(InputRadio(0, 1)->isChecked());
    EXPECT_TRUE(InputRadio(1, 0)->isChecked());
    EXPECT_EQ(Main().Selection().deviceIndex, 1);
    EXPECT_EQ(Main().Selection().inputIndex, 0);
    // A device alone offers the update, not the open.
    Click(DeviceRadio(0));
    EXPECT_FALSE(InputRadio(1, 0)->isChecked());
    EXPECT_FALSE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());
}

TEST_F(DeviceListTest, AnOutdatedCardOffersTheUpdateButNotTheOpen)
{
    UseBench(R"({ "cards": [
        { "model": "hdmi-dvi", "serial": "K001F0101", "fpgaVersion": 7 },
        { "model": "displayport", "serial": "D001F0201" } ] })");
    StartToList();
    Click(InputRadio(0, 0));
    EXPECT_FALSE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());
    EXPECT_EQ(MainControl<QLabel>("LB_OpenMessage")->text(), "Incompatible firmware version. Update required");
    Click(InputRadio(1, 0));
    EXPECT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_EQ(MainControl<QLabel>("LB_OpenMessage")->text(), "");
}

TEST_F(DeviceListTest, EachKindOfDeviceOpensWithItsTabsAndTools)
{
    UseBench("");
    StartToList();
    struct Case {
        int type;
        QStringList tabs;
        bool edid, linkStatus, eventLog, exporter;
    };
    const Case cases[] = {
        {DEVICE_TYPE_HDMI_DVI, {"Record", "Frame Compare"}, true, true, true, true},
        {DEVICE_TYPE_DP, {"Record", "Frame Compare"}, true, true, true, true},
        {CARD_TYPE_LVDS_ARRAY2, {"Record", "Frame Compare", "LVDS"}, false, true, false, true},
    };
    for (const Case& c : cases) {
        int d = DeviceOfType(c.type);
        ASSERT_GE(d, 0) << c.type;
        Open(d, 0);
        EXPECT_EQ(MainControl<TTabControl>("TC_Tabs")->TabTexts(), c.tabs) << c.type;
        EXPECT_EQ(MainControl<TTabControl>("TC_Tabs")->TabIndex(), 0);
        EXPECT_TRUE(MainControl<QWidget>("PNL_Main")->isVisible());
        EXPECT_EQ(MainControl<QAction>("EDIDEditor1")->isEnabled(), c.edid) << c.type;
        EXPECT_EQ(MainControl<QAction>("MetaData1")->isEnabled(), c.linkStatus) << c.type;
        EXPECT_EQ(MainControl<QAction>("EventLog1")->isEnabled(), c.eventLog) << c.type;
        EXPECT_EQ(MainControl<QAction>("QuorvelExport")->isEnabled(), c.exporter) << c.type;
        EXPECT_TRUE(MainControl<QPushButton>("BTN_Close")->isEnabled());
        EXPECT_EQ(MainControl<QLabel>("LB_DevOpenName")->text().toStdString(),
                  Main().Selection().deviceCaption + " / " + Main().Selection().inputCaption);
        // The name shows whole beside Close (wrapped), and in its tooltip.
        QLabel* name = MainControl<QLabel>("LB_DevOpenName");
        QCoreApplication::processEvents();
        EXPECT_LT(name->geometry().right(), MainControl<QPushButton>("BTN_Close")->geometry().left()) << c.type;
        EXPECT_GE(name->height(), name->heightForWidth(name->width())) << c.type;
        EXPECT_EQ(name->toolTip(), name->text());
        EXPECT_EQ(trv::console::Autoconfig::ReadProgramString("LastDevice", ""), Main().Selection().deviceCaption);
        // The status says Ready once the grab worker reports the source's signal.
        EXPECT_TRUE(consoletest::WaitUntil([&] { return StatusShort() == "Ready"; })) << c.type << " " << StatusLong();
        if (c.type == DEVICE_TYPE_HDMI_DVI)
            consoletest::SaveScreenshot(Main(), "main_open");
        if (c.type == CARD_TYPE_LVDS_ARRAY2)
            consoletest::SaveScreenshot(Main(), "main_open_long_label");
        CloseDevice();
        EXPECT_EQ(MainControl<QLabel>("LB_DevOpenName")->text(), "No Device Open");
        EXPECT_FALSE(MainControl<QLabel>("LB_DevOpenName")->isEnabled());
        EXPECT_FALSE(MainControl<TTabControl>("TC_Tabs")->isVisible());
        for (QAction* a : {MainControl<QAction>("EDIDEditor1"), MainControl<QAction>("MetaData1"),
                           MainControl<QAction>("EventLog1"), MainControl<QAction>("QuorvelExport")})
            EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(StatusShort(), "Waiting");
        EXPECT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    }
}

TEST_F(DeviceListTest, TheCropTabIsAddedOnceAcrossReopens)
{
    UseBench("");
    WriteIni("[_ProgramConfig_]\nenable_crop=1\n");
    StartToList();
    int lvds = DeviceOfType(CARD_TYPE_LVDS_ARRAY2);
    int hdmi = DeviceOfType(DEVICE_TYPE_HDMI_DVI);
    for (int round = 0; round < 2; ++round) {
        Open(lvds, 0);
        EXPECT_EQ(MainControl<TTabControl>("TC_Tabs")->TabTexts(),
                  (QStringList{"Record", "Frame Compare", "LVDS", "Crop"}));
        CloseDevice();
    }
    Open(hdmi, 0);
    EXPECT_EQ(MainControl<TTabControl>("TC_Tabs")->TabTexts(), (QStringList{"Record", "Frame Compare", "Crop"}));
    MainControl<TTabControl>("TC_Tabs")->SetTabIndex(2);
    EXPECT_TRUE(MainControl<QWidget>("PNL_Crop")->isVisible());
    EXPECT_FALSE(MainControl<QWidget>("PNL_Main")->isVisible());
}

TEST_F(DeviceListTest, ACardOpenInAnotherProgramIsRefusedAndTheListReturns)
{
    UseBench(kTwoCards);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Another program holds the HDMI/DVI card's HDMI input.
        char byte = 1;
        int type = 0;
        void* handle = nullptr;
        if (TRVAPI_Initialize() == 0 && TRVAPI_Device_Enum(0, &type) == 0 && type == DEVICE_TYPE_HDMI_DVI &&
            TRVAPI_Device_GetSourceHandle(0, 0, 0, &handle) == 1)
            byte = 0;
        (void)!write(toParent[1], &byte, 1);
        (void)!read(toChild[0], &byte, 1);
        TRVAPI_Uninitialize();
        _exit(0);
    }
    char byte = 1;
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(byte, 0) << "the other program holds the card";
    StartToList();
    Click(InputRadio(0, 0));
    Click(MainControl<QPushButton>("BTN_OpenDev"));
    EXPECT_TRUE(consoletest::WaitUntil([&] { return !ui_.boxes.Prompts().empty(); }));
    EXPECT_EQ(ui_.takeMessages(),
              (std::vector<std::string>{"Failed to open requested device\r\nPlease, Make sure the device is not "
                                        "already open in another application"}));
    EXPECT_TRUE(MainControl<QFrame>("PNL_DevNotOpen")->isVisible());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_FALSE(MainControl<QPushButton>("BTN_Close")->isEnabled());
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_OPENING));
    EXPECT_TRUE(Status().Get(trv::CONSOLE_STATE_WAITING));
    // Once the other program lets go, the same choice opens.
    (void)!write(toChild[1], &byte, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    Click(MainControl<QPushButton>("BTN_OpenDev"));
    EXPECT_TRUE(consoletest::WaitUntil([&] { return MainControl<TTabControl>("TC_Tabs")->isVisible(); }));
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}

TEST_F(DeviceListTest, ASelectionTheEngineRefusesReturnsToTheList)
{
    UseBench(kTwoCards);
    StartToList();
    // An input the card does not have.
    SetTag(InputRadio(0, 0), -99);
    Click(InputRadio(0, 0));
    ASSERT_EQ(Main().Selection().inputIndex, 99);
    Click(MainControl<QPushButton>("BTN_OpenDev"));
    EXPECT_TRUE(consoletest::WaitUntil([&] { return !ui_.boxes.Prompts().empty(); }));
    EXPECT_EQ(ui_.takeMessages(),
              (std::vector<std::string>{"Failed to open requested device\r\nPlease, Make sure the device is not "
                                        "already open in another application"}));
    EXPECT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_TRUE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());
    EXPECT_EQ(MainControl<QLabel>("LB_DevOpenName")->text(), "No Device Open");
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_OPENING));
    EXPECT_TRUE(Status().Get(trv::CONSOLE_STATE_WAITING));
}

TEST_F(DeviceListTest, AnUpdateAttemptRescansAndACancelDoesNot)
{
    UseBench(kTwoCards);
    StartToList();
    Click(InputRadio(1, 0));
    ASSERT_TRUE(InputRadio(1, 0)->isChecked());
    // No package is at hand: each showing offers the download, answered No.
    ui_.scriptModalClick("FirmwareUpdate", "BTN_Close");
    Click(MainControl<QPushButton>("BTN_UpdateFW"));
    EXPECT_TRUE(MainControl<QGroupBox>("GBOX_DevList")->isVisible()) << "no rescan after Cancel";
    EXPECT_TRUE(InputRadio(1, 0)->isChecked());
    EXPECT_EQ(ui_.takePrompts().size(), 1u);

    // The dialog's OK after an update attempt.
    ui_.scriptModal("FirmwareUpdate", [](QDialog& form) { form.accept(); });
    Click(MainControl<QPushButton>("BTN_UpdateFW"));
    EXPECT_EQ(ui_.takePrompts().size(), 1u);
    EXPECT_EQ(app_->Forms().firmware->Device(), Core().GetDevice(1));
    EXPECT_EQ(PanelCaption(MainControl<QFrame>("PNL_DevNotOpen")), "Please wait...");
    EXPECT_FALSE(MainControl<QGroupBox>("GBOX_DevList")->isVisible());
    EXPECT_EQ(StatusLong(), "Re-scanning devices");
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MainControl<QGroupBox>("GBOX_DevList")->isVisible(); }));
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_RESCANNING));
    EXPECT_TRUE(InputRadio(1, 0)->isChecked()) << "the list is not rebuilt";
    EXPECT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_EQ(ui_.modalForms(), (std::vector<std::string>{"FirmwareUpdate", "FirmwareUpdate"}));
}

}  // namespace
