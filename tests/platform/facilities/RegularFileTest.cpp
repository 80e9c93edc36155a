// Files a user names: only regular files are opened, and nothing waits on a
// named pipe or reads a device without end.
#include "platform/file/RegularFile.h"
#include "platform/settings/IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/regularfileXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        std::ofstream(dir_ / "plain.ini") << "[Debug]\nValue=7\n";
        ASSERT_EQ(mkfifo((dir_ / "pipe.ini").c_str(), 0600), 0);
        fs::create_symlink(dir_ / "plain.ini", dir_ / "link.ini");
        fs::create_directory(dir_ / "folder.ini");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(RegularFileTest, OnlyARegularFileIsOpenedAndItsDescriptorBlocksAsUsual)
{
    const struct {
        std::string path;
        trv::FileRefusal refusal;
    } cases[] = {
        {(dir_ / "plain.ini").string(), trv::FileRefusal::None},
        {(dir_ / "link.ini").string(), trv::FileRefusal::None},  // a link to a regular file is that file
        {(dir_ / "pipe.ini").string(), trv::FileRefusal::NotRegular},
        {(dir_ / "folder.ini").string(), trv::FileRefusal::NotRegular},
        {"/dev/zero", trv::FileRefusal::NotRegular},
        {(dir_ / "missing.ini").string(), trv::FileRefusal::CannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        trv::FileRefusal refusal = trv::FileRefusal::None;
        errno = 0;
        const int fd = trv::OpenRegularFile(c.path, refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(fd >= 0, c.refusal == trv::FileRefusal::None);
        if (c.refusal == trv::FileRefusal::CannotOpen)
            EXPECT_EQ(errno, ENOENT);
        if (fd >= 0) {
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            close(fd);
        }
    }
    EXPECT_EQ(trv::NotRegularFileText("/dev/zero"), "'/dev/zero' is not a regular file");
}

TEST_F(RegularFileTest, SettingsReaderTakesAPipeOrADeviceAsAMissingFile)
{
    EXPECT_EQ(trv::IniFile::load((dir_ / "plain.ini").string()).integer("Debug", "Value", 0), 7);
    for (const std::string path : {(dir_ / "pipe.ini").string(), std::string("/dev/zero")})
        EXPECT_EQ(trv::IniFile::load(path).integer("Debug", "Value", 0), 0) << path;
}

}  // namespace
