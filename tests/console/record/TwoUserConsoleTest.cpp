// Two users run the console side by side: each opens its HDMI input and
// records, with objects of its own (device table, card objects, the settings
// store's lock), the same IPC namespace notwithstanding.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "platform/ipc/IpcName.h"
#include "tests/console/shell/ShellFixture.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SafetyNet.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr const char* kHdmiBench =
    R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","mode":"640x480p60","inputs":{"hdmi":{},"dvi":{}}}]})";
constexpr int kFrames = 5;

int EnvInt(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : -1;
}

// One user's session; run only as a child of the test below.
class UserSession : public ShellFixture {
protected:
    void Type(const char* name, const std::string& text)
    {
        auto* edit = Main().findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
};

TEST_F(UserSession, OpensHdmiAndRecords)
{
    const char* out = std::getenv("TRV_USER_SESSION_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "run as each user by TwoUsers.RunTheConsoleSideBySide";
    UseBench(kHdmiBench);
    StartToList();
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    ASSERT_TRUE(consoletest::WaitUntil([&] { return !Status().Get(trv::CONSOLE_STATE_NO_SIGNAL); })) << "no picture";
    // The device table is this user's, in its own folder.
    struct stat st {};
    ASSERT_EQ(stat(trv::ipc::ObjectPath("DeviceLookupTable.Plx.SharedLookupTable").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Both consoles are open at once before either records.
    char c = 'r';
    ASSERT_EQ(write(EnvInt("TRV_USER_SESSION_READY_FD"), &c, 1), 1);
    ASSERT_EQ(read(EnvInt("TRV_USER_SESSION_GO_FD"), &c, 1), 1);

    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    Type("ED_BatchSaveFolder", out);
    Type("ED_BatchSaveFile", "F#");
    auto* format = Main().findChild<QComboBox*>("CB_SaveFormat");
    format->setCurrentIndex(2);  // PNG
    emit format->activated(2);
    auto* limit = Main().findChild<QCheckBox*>("CB_FrameLimit");
    if (!limit->isChecked())
        Click(limit);
    Type("ED_FrameLimit", std::to_string(kFrames));
    auto* start = MainControl<QPushButton>("BTN_RecStart");
    ASSERT_TRUE(start->isEnabled());
    Click(start);
    ASSERT_TRUE(consoletest::WaitUntil([&] {
        for (const auto& p : ui_.boxes.Prompts())
            if (p.text == "Record frame limit reached")
                return true;
        return false;
    })) << "the recording never ended";
    ui_.takePrompts();
    CloseDevice();
}

TEST(TwoUsers, RunTheConsoleSideBySideEachOpensHdmiAndRecords)
{
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::string homes[2];
    pid_t users[2];
    uid_t uids[2] = {testsupport::OtherUid(0), testsupport::OtherUid(1)};
    for (int i = 0; i < 2; ++i) {
        char made[] = "/tmp/trv-user-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        homes[i] = made;
        fs::create_directories(homes[i] + "/out");
        for (const char* p : {"", "/out"})
            ASSERT_EQ(chown((homes[i] + p).c_str(), uids[i], uids[i]), 0);
        users[i] = fork();
        if (users[i] == 0) {
            if (!testsupport::BecomeUser(uids[i]))
                _exit(125);
            const std::string& h = homes[i];
            setenv("HOME", h.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
            setenv("TRV_SIM_STATE_DIR", (h + "/state").c_str(), 1);
            setenv("GST_REGISTRY", (h + "/gst-registry.bin").c_str(), 1);
            setenv("TMPDIR", h.c_str(), 1);
            setenv("TRV_USER_SESSION_OUT", (h + "/out").c_str(), 1);
            setenv("TRV_USER_SESSION_READY_FD", std::to_string(ready[1]).c_str(), 1);
            setenv("TRV_USER_SESSION_GO_FD", std::to_string(go[0]).c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");  // root's; the user has no session folder
            execl("/proc/self/exe", "TwoUserConsoleTest", "--gtest_filter=UserSession.*", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    close(ready[1]);
    close(go[0]);
    char c = 0;
    int got = 0;
    while (got < 2 && read(ready[0], &c, 1) == 1)
        ++got;
    EXPECT_EQ(got, 2) << "not both consoles opened their HDMI input";
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
        while (waitpid(users[i], &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(users[i], SIGKILL);
                waitpid(users[i], &status, 0);
                ADD_FAILURE() << "user " << i << " never ended";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "user " << i << " failed (status " << status << ")";
        int frames = 0;
        for (const auto& e : fs::directory_iterator(homes[i] + "/out")) {
            struct stat st {};
            ASSERT_EQ(stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, uids[i]) << e.path();
            frames += e.path().extension() == ".png" ? 1 : 0;
        }
        EXPECT_EQ(frames, kFrames) << "user " << i;
        fs::remove_all(homes[i]);
        fs::remove_all("/dev/shm/trv-ipc-" + std::to_string(uids[i]));
    }
    close(ready[0]);
    close(go[1]);
}

}  // namespace
