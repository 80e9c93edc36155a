// Firmware updates of an API card through the exported API: one updater per
// card, run together, one result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/api/DefaultDeviceModelFactory.h"
#include "device/pci/SystemDeviceEnumerator.h"
#include "device/system/SystemManager.h"
#include "device/virtual/VirtualDevice_TRV.h"
#include "tests/device/cards/CardTestSupport.h"
#include "tests/device/devbench/PrivateNamespace.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

class FirmwareFanOut : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        cardtest::BenchFixture::SetUp();
        devbench::UsePrivateIpcNamespace();
        folder_ = state_.path() + "/shared";
        std::filesystem::create_directories(folder_);
        setenv("TRV_SHARED_DIR", folder_.c_str(), 1);
        package_ = state_.path() + "/firmware.vxf";
        std::ofstream(package_) << "package";
        // Records its arguments in a file of its own and exits with STANDIN_EXIT.
        const std::string updater = folder_ + "/TRVFwUpd32";
        std::ofstream(updater) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args-$$.txt\"\n"
                                  "sleep ${STANDIN_SLEEP:-0}\nexit ${STANDIN_EXIT:-0}\n";
        chmod(updater.c_str(), 0755);
        UseBench("");
    }
    void Start()
    {
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        int type = 0;
        for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
            cards_[type] = card;
    }
    void TearDown() override
    {
        TRVAPI_Uninitialize();
        unsetenv("TRV_SHARED_DIR");
        unsetenv("STANDIN_EXIT");
        unsetenv("STANDIN_SLEEP");
        cardtest::BenchFixture::TearDown();
    }
    std::vector<std::string> Runs() const
    {
        std::vector<std::string> runs;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            if (entry.path().filename().string().rfind("args-", 0) != 0)
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            runs.push_back(text.str());
        }
        return runs;
    }

    std::string folder_;
    std::string package_;
    std::map<int, int> cards_;
};

}  // namespace

TEST_F(FirmwareFanOut, EveryCardOfAnArrayRunsItsOwnUpdater)
{
    Start();
    ASSERT_EQ(TRVAPI_Device_UpdateFirmware(cards_.at(CARD_TYPE_LVDS_ARRAY2), package_.c_str()), 0);
    const std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0], runs[1]);  // each with its own bridge address
    for (const std::string& run : runs) {
        EXPECT_NE(run.find("-dtid\n4\n"), std::string::npos) << run;
        EXPECT_NE(run.find(package_), std::string::npos) << run;
    }
    // The claims were given back.
    void* handle = nullptr;
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(cards_.at(CARD_TYPE_LVDS_ARRAY2), 0, 0, &handle), 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&handle), 0);
}

TEST_F(FirmwareFanOut, AFailingUpdaterOrPackageIsReported)
{
    Start();
    setenv("STANDIN_EXIT", "1", 1);
    EXPECT_EQ(TRVAPI_Device_UpdateFirmware(cards_.at(CARD_TYPE_LVDS_ARRAY2), package_.c_str()), -1);
    unsetenv("STANDIN_EXIT");
    const std::string missing = state_.path() + "/missing.vxf";
    std::filesystem::remove_all(folder_ + "/args");
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().filename().string().rfind("args-", 0) == 0)
            std::filesystem::remove(entry.path());
    EXPECT_EQ(TRVAPI_Device_UpdateFirmware(cards_.at(3), missing.c_str()), ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(Runs().empty());
}

TEST_F(FirmwareFanOut, AnOpenCardIsUpdatedAndStaysUsable)
{
    Start();
    void* video = nullptr;
    ASSERT_EQ(TRVAPI_Device_GetSourceHandle(cards_.at(3), 0, 0, &video), 1);
    EXPECT_EQ(TRVAPI_Device_UpdateFirmware(cards_.at(3), package_.c_str()), 0);
    EXPECT_EQ(Runs().size(), 1u);
    int timer = 0;
    EXPECT_EQ(TRVAPI_Property_Get(video, 5, 4, &timer), 0);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&video), 0);
}

TEST_F(FirmwareFanOut, ASlaveHeldElsewhereStopsTheUpdateBeforeAnyUpdaterRuns)
{
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char byte = 1;
        {
            SystemDeviceEnumerator_Plx plx([](SystemDevice* d) { return d->record.deviceType == 2; });
            for (auto& d : plx.Devices())
                if (std::string(d->record.serial.data()).find('S') == 4 && d->Claim() == 0)
                    byte = 0;
            (void)!write(toParent[1], &byte, 1);
            (void)!read(toChild[0], &byte, 1);
        }
        _exit(0);
    }
    char byte = 1;
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(byte, 0) << "the other process holds the slave";
    Start();
    EXPECT_EQ(TRVAPI_Device_UpdateFirmware(cards_.at(CARD_TYPE_LVDS_ARRAY2), package_.c_str()),
              ERR_DEVICE_ALREADY_OPEN);
    EXPECT_TRUE(Runs().empty());
    (void)!write(toChild[1], &byte, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // The master was not left claimed: the array opens once the slave is free.
    void* handle = nullptr;
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(cards_.at(CARD_TYPE_LVDS_ARRAY2), 0, 0, &handle), 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&handle), 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}

TEST_F(FirmwareFanOut, ATimeOutStopsTheUpdatersAndTheNextUpdateRuns)
{
    SystemManager manager(DefaultDeviceModelFactory());
    VirtualDevice_TRV* array = nullptr;
    int index = 0;
    for (int i = 0; i < manager.GetVirtualDeviceCount(); ++i)
        if (manager.GetVirtualDevice(i)->Type() == CARD_TYPE_LVDS_ARRAY2)
            index = i;
    array = dynamic_cast<VirtualDevice_TRV*>(manager.GetVirtualDevice(index));
    ASSERT_NE(array, nullptr);
    array->SetUpdateTimeLimitMs(50);
    setenv("STANDIN_SLEEP", "3", 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.UpdateFirmware(index, package_.c_str()), ERR_FIRMWARE_UPDATE_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500))
        << "the updaters were not stopped";
    // They are gone, so the cards are free for the next update at once.
    unsetenv("STANDIN_SLEEP");
    array->SetUpdateTimeLimitMs(VirtualDevice_TRV::kUpdateTimeLimitMs);
    EXPECT_EQ(manager.UpdateFirmware(index, package_.c_str()), 0);
    // The stopped updaters may not have got as far as recording their start.
    EXPECT_GE(Runs().size(), 2u);
}

}  // namespace trv::dev
