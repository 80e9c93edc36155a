#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/discovery/SystemDeviceEnumerator.h"
#include "device/discovery/SystemDevice_PlxSeries.h"
#include "tests/device/cards/CardTestSupport.h"

namespace {

bool IsCard(SystemDevice* d)
{
    return d->record.deviceType >= 2 && d->record.deviceType <= 4;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stand-in for the updater: records its arguments, one per line, and exits
// with the code in STANDIN_EXIT.
class UpdaterLaunch : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        cardtest::BenchFixture::SetUp();
        folder_ = state_.path() + "/shared dir";
        std::filesystem::create_directories(folder_);
        setenv("TRV_SHARED_DIR", folder_.c_str(), 1);
        package_ = state_.path() + "/firmware \"v2\".vxf";
        std::ofstream(package_) << "package";
    }
    void TearDown() override
    {
        unsetenv("TRV_SHARED_DIR");
        unsetenv("STANDIN_EXIT");
        cardtest::BenchFixture::TearDown();
    }
    void InstallStandIn()
    {
        const std::string path = folder_ + "/TRVFwUpd32";
        std::ofstream(path)
            << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit ${STANDIN_EXIT:-0}\n";
        chmod(path.c_str(), 0755);
    }
    SystemDevice_Plx8311* Card(const char* serial)
    {
        if (!enumerator_)
            enumerator_ = std::make_unique<SystemDeviceEnumerator_Plx>(IsCard);
        for (auto& d : enumerator_->Devices())
            if (auto* f = dynamic_cast<SystemDevice_Plx8311*>(d.get());
                f && std::string(f->record.serial.data()) == serial)
                return f;
        return nullptr;
    }

    std::string folder_;
    std::string package_;
    std::unique_ptr<SystemDeviceEnumerator_Plx> enumerator_;
};

TEST_F(UpdaterLaunch, StartsTheUpdaterWithTheBridgeAddressPackageAndDeviceTypeId)
{
    UseBench("");
    InstallStandIn();
    struct Case {
        const char* serial;
        const char* dtid;
    } cases[] = {{"K001F0101", "5"}, {"D001F0201", "3"}, {"L001M0301", "4"}};
    for (const Case& c : cases) {
        SystemDevice_Plx8311* card = Card(c.serial);
        ASSERT_NE(card, nullptr);
        std::filesystem::remove(folder_ + "/args.txt");
        ASSERT_EQ(card->UpdateFirmware(package_.c_str()), 0) << c.serial;
        const PlxDeviceKey bridge = bench_->cardBySerial(c.serial)->bridgeKey();
        std::string expected = folder_ + "/TRVFwUpd32\n-bus\n" + std::to_string(bridge.bus()) + "\n-slot\n" +
                               std::to_string(bridge.slot()) + "\n-func\n" + std::to_string(bridge.function()) +
                               "\n-f\n" + package_ + "\n-dtid\n" + c.dtid + "\n";
        EXPECT_EQ(ReadFile(folder_ + "/args.txt"), expected) << c.serial;
    }
}

TEST_F(UpdaterLaunch, MissingFilesAndExitCodes)
{
    UseBench("");
    SystemDevice_Plx8311* card = Card("K001F0101");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->UpdateFirmware(package_.c_str()), -55) << "no updater in the shared folder";
    InstallStandIn();
    EXPECT_EQ(card->UpdateFirmware((state_.path() + "/missing.vxf").c_str()), -56);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/args.txt")) << "nothing started for a missing package";
    for (const char* code : {"1", "255", "2"}) {
        setenv("STANDIN_EXIT", code, 1);
        EXPECT_EQ(card->UpdateFirmware(package_.c_str()), -1) << code;
    }
    setenv("STANDIN_EXIT", "0", 1);
    EXPECT_EQ(card->UpdateFirmware(package_.c_str()), 0);
}

TEST_F(UpdaterLaunch, ProcessesStartedTogetherProbeOnce)
{
    UseBench("");
    // start: closed by the parent so that all begin at once; done: each child
    // reports there; release: closed once all have enumerated, so no process
    // ends (and takes its shared objects with it) while another still reads.
    int start[2], done[2], release[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(release), 0);
    const int kProcesses = 4;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            char c;
            close(start[1]);
            close(release[1]);
            close(done[0]);
            if (read(start[0], &c, 1) != 0)
                _exit(10);
            SystemDeviceEnumerator_Plx plx(IsCard);
            int cards = 0;
            for (auto& d : plx.Devices())
                cards += IsCard(d.get());
            if (write(done[1], "x", 1) != 1 || read(release[0], &c, 1) != 0)
                _exit(11);
            // Exit code: 100 for the prober, plus the cards it sees.
            _exit((plx.Probed() ? 100 : 0) + cards);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(done[1]);
    close(release[0]);
    close(start[1]);
    char c;
    for (int i = 0; i < kProcesses; ++i)
        ASSERT_EQ(read(done[0], &c, 1), 1);
    close(release[1]);
    close(done[0]);
    int probers = 0;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        int code = WEXITSTATUS(status);
        probers += code >= 100;
        EXPECT_EQ(code % 100, 4) << "every process sees every card";
    }
    EXPECT_EQ(probers, 1);
}

}  // namespace
