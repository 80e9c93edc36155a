// Whole firmware updates from the console: the control window's Update opens
// the dialog on a model DisplayPort card whose FPGA is older than the library
// wants, the dialog finds the package in the firmware folder, the device
// library starts the updater program, and the rescan reads what the card
// holds afterwards. Failures of the updater are never shown as success.
#include <sys/stat.h>

#include <QLineEdit>

#include "console/firmware/TFirmwareUpdate.h"
#include "tests/console/firmware/FirmwarePackages.h"
#include "tests/console/shell/ShellFixture.h"
#include "tests/updater/stapl/ConfigureProgram.h"
#include "tests/updater/stapl/TapModelPlatform.h"

namespace {

using namespace shelltest;
using namespace fwtest;

constexpr uint32_t kOldFpga = 0x00090002;      // 2.0.9
constexpr uint32_t kNewFirmware = 0x01080004;  // what the flash program leaves
constexpr const char* kBench = R"({ "cards": [ { "model": "displayport", "serial": "D001F0401",
    "product": "TRV DP", "fpgaVersion": "0x00090002", "jtag": { "devices": [ { "configBytes": 8000 } ] } } ] })";

// The package the card's model takes: chain description, bitstream and a
// STAPL program, the Jam block at the version the library requires.
std::vector<uint8_t> CardPackage(const std::string& program)
{
    std::vector<uint8_t> rbf(8000);
    for (size_t i = 0; i < rbf.size(); ++i)
        rbf[i] = static_cast<uint8_t>(i * 29 + 3);
    using trv::upd::test::BytesOf;
    return trv::upd::test::BuildPackage({
        PackageBlock{DEVTYPEID_DP, VXF_BLOCK_CDF, 1, 0, 1,
                     BytesOf("P ActionCode(Cfg)\n PartName(EP3C25F324) File(\"f.rbf\");\n")},
        PackageBlock{DEVTYPEID_DP, VXF_BLOCK_JAM, 10, 2, 0, BytesOf(program)},
        PackageBlock{DEVTYPEID_DP, VXF_BLOCK_RBF, 2, 5, 0, rbf},
    });
}

class FirmwareUpdateTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        firmware_ = FreshDir("fw_update/firmware");
        setenv("TRV_FIRMWARE_DIR", firmware_.c_str(), 1);
        // The updater is a process of its own: it builds the same bench from
        // the same description and card state.
        const std::string bench = FreshDir("fw_update/bench") + "/bench.json";
        trv::upd::test::WriteFile(bench, trv::upd::test::BytesOf(kBench));
        setenv("TRV_SIM_CONFIG", bench.c_str(), 1);
        setenv("TRV_SIM_STATE_DIR", state_.path().c_str(), 1);
        UseBench(kBench);
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        unsetenv("TRV_SIM_CONFIG");
        unsetenv("TRV_FIRMWARE_DIR");
    }

    // Opens the dialog for the card from the device list, starts the update
    // with the package it found and waits for the rescan after it.
    void UpdateFromTheConsole()
    {
        StartToList();
        const trv::DeviceDescriptor* card = Core().GetDevice(0);
        ASSERT_TRUE(card->firmwareUpdateNeeded);
        Click(DeviceRadio(0));
        EXPECT_EQ(MainControl<QLabel>("LB_OpenMessage")->text(), "Incompatible firmware version. Update required");
        ASSERT_TRUE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());
        ui_.scriptModal("FirmwareUpdate", [this](QDialog& form) {
            auto& dialog = static_cast<TFirmwareUpdate&>(form);
            EXPECT_EQ(dialog.ED_UpdateFromFile->text().toStdString(), firmware_ + "/card.vxf");
            EXPECT_EQ(dialog.LB_ReqFW->text(), "Required Version: 2.0.10");
            ui_.boxes.Script(trv::RecordingUiPrompts::YesNoAnswer{true});
            Click(dialog.BTN_Upgrade);
            EXPECT_TRUE(consoletest::WaitUntil([&] { return !form.isVisible(); }, std::chrono::minutes(3)))
                << "the update never ended";
        });
        Click(MainControl<QPushButton>("BTN_UpdateFW"));
        ASSERT_TRUE(consoletest::WaitUntil([&] { return MainControl<QGroupBox>("GBOX_DevList")->isVisible(); }))
            << "no rescan";
        EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_RESCANNING));
        EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_FW_UPDATE));
    }
    // The boxes after the confirmation.
    std::vector<std::string> ResultBoxes()
    {
        std::vector<std::string> texts;
        for (const auto& p : ui_.takePrompts())
            if (p.kind == trv::RecordingUiPrompts::Kind::Message)
                texts.push_back(p.text);
        return texts;
    }

    std::string firmware_;
};

TEST_F(FirmwareUpdateTest, TheUpdaterProgramsTheCardAndTheRescanReadsItsVersions)
{
    using namespace trv::stapl::test;
    Put(firmware_, "card.vxf", CardPackage(FlashProgram(FlashImage(kRequired, kNewFirmware))));
    ASSERT_NO_FATAL_FAILURE(UpdateFromTheConsole());
    EXPECT_EQ(ResultBoxes(), (std::vector<std::string>{
                                 "Update completed succesffully",
                                 "Don't forget to update the DP firmware with Quenfor\r\n\r\nYou can install Quenfor "
                                 "from the DP Software package"}));
    const trv::DeviceDescriptor* card = Core().GetDevice(0);
    EXPECT_EQ(static_cast<uint32_t>(card->fpgaVersion), kRequired);
    EXPECT_EQ(static_cast<uint32_t>(card->firmwareVersion), kNewFirmware);
    EXPECT_FALSE(card->firmwareUpdateNeeded);
    EXPECT_EQ(MainControl<QLabel>("LB_OpenMessage")->text(), "");
}

TEST_F(FirmwareUpdateTest, AFailedUpdateIsNeverReportedAsSuccess)
{
    using namespace trv::stapl::test;
    // A STAPL program that ends with a failure code.
    Put(firmware_, "card.vxf",
        CardPackage(WithCrc("ACTION PROGRAM = DO_FAIL;\nPROCEDURE DO_FAIL;\n    EXIT 10;\n"
                            "ENDPROC;\n")));
    ASSERT_NO_FATAL_FAILURE(UpdateFromTheConsole());
    EXPECT_EQ(ResultBoxes(), std::vector<std::string>{"Update failed"});
    EXPECT_EQ(static_cast<uint32_t>(Core().GetDevice(0)->fpgaVersion), kOldFpga);
    EXPECT_TRUE(Core().GetDevice(0)->firmwareUpdateNeeded);
    EXPECT_EQ(MainControl<QLabel>("LB_OpenMessage")->text(), "Incompatible firmware version. Update required");
}

TEST_F(FirmwareUpdateTest, AnUpdaterThatExitsWithAFailureIsAFailure)
{
    using namespace trv::stapl::test;
    // An updater in the shared folder that reports failure by its exit code.
    const std::string shared = FreshDir("fw_update/shared");
    const std::string updater = shared + "/TRVFwUpd32";
    trv::upd::test::WriteFile(updater, trv::upd::test::BytesOf("#!/bin/sh\nexit 1\n"));
    ASSERT_EQ(chmod(updater.c_str(), 0755), 0);
    const std::string previous = std::getenv("TRV_SHARED_DIR") ? std::getenv("TRV_SHARED_DIR") : "";
    setenv("TRV_SHARED_DIR", shared.c_str(), 1);
    Put(firmware_, "card.vxf", CardPackage(FlashProgram(FlashImage(kRequired, kNewFirmware))));
    UpdateFromTheConsole();
    setenv("TRV_SHARED_DIR", previous.c_str(), 1);
    EXPECT_EQ(ResultBoxes(), std::vector<std::string>{"Update failed"});
    EXPECT_EQ(static_cast<uint32_t>(Core().GetDevice(0)->fpgaVersion), kOldFpga);
}

}  // namespace
