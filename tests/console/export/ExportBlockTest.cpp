// The export block and the analyser processes without windows: the header and
// frame packing against hand-computed bytes, a fresh block per export, the
// errors of a block that cannot be made, and the analyser's command line and
// reaping.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "console/export/AnalyserChildren.h"
#include "console/export/ExportBlock.h"
#include "platform/ipc/IpcName.h"
#include "tests/console/export/StandInRun.h"
#include "tests/support/OtherUser.h"
#include "tests/support/PrivateShm.h"

namespace {

using namespace trv::console;
using Bytes = std::vector<uint8_t>;

// What another process sees of the block under its name.
Bytes ReadBlock()
{
    const int fd = shm_open(kExportBlockName, O_RDONLY, 0);
    if (fd < 0)
        return {};
    struct stat st {};
    fstat(fd, &st);
    Bytes bytes(static_cast<size_t>(st.st_size));
    if (!bytes.empty() && pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        bytes.clear();
    close(fd);
    return bytes;
}

TEST(ExportBlockTest, HeaderAndFramesAreLaidOutByteForByte)
{
    struct Case {
        const char* name;
        int width, height, bytesPerPixel;
        Bytes pixels24;  // one frame; the test adds it twice
        Bytes header;
        Bytes frame;
    };
    const Case cases[] = {
        // 3 x 1 RGB: copied unchanged.
        {"rgb",
         3,
         1,
         3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0x0A, 0, 0x03, 0, 0x01, 0, 0x02, 0, 0x08, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // 3 x 1 YCbCr 4:2:2 (Cr Y Cb per pixel): Cb0 Y0 Cr0 Y1, then Cb2 Y2 for the odd last pixel.
        {"uyvy odd",
         3,
         1,
         2,
         {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33},
         {0x0A, 0, 0x03, 0, 0x01, 0, 0x02, 0, 0x04, 0},
         {0x13, 0x12, 0x11, 0x22, 0x33, 0x32}},
        // Fields above 255 show the byte order: 258 x 1 and 1 x 259.
        {"wide", 258, 1, 3, Bytes(258 * 3, 7), {0x0A, 0, 0x02, 0x01, 0x01, 0, 0x02, 0, 0x08, 0}, Bytes(258 * 3, 7)},
        {"tall", 1, 259, 3, Bytes(259 * 3, 9), {0x0A, 0, 0x01, 0, 0x03, 0x01, 0x02, 0, 0x08, 0}, Bytes(259 * 3, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportBlock block;
        ASSERT_EQ(block.Create(c.width, c.height, c.bytesPerPixel), -1);
        EXPECT_EQ(block.Size(), 10u + 8u * c.width * c.height * c.bytesPerPixel);
        ASSERT_TRUE(block.AddFrame(c.pixels24.data()));
        ASSERT_TRUE(block.AddFrame(c.pixels24.data()));
        Bytes expected = c.header;
        expected.insert(expected.end(), c.frame.begin(), c.frame.end());
        expected.insert(expected.end(), c.frame.begin(), c.frame.end());
        expected.resize(block.Size(), 0);
        EXPECT_EQ(ReadBlock(), expected);
    }
    EXPECT_FALSE(standin::BlockNameExists()) << "released blocks leave no name behind";
}

TEST(ExportBlockTest, StopsAfterEightFramesAndSeesTheAnalysersBit)
{
    ExportBlock block;
    ASSERT_EQ(block.Create(2, 2, 3), -1);
    const Bytes pixels(12, 0x5A);
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(block.AddFrame(pixels.data()));
    EXPECT_TRUE(block.Full());
    EXPECT_FALSE(block.AddFrame(pixels.data())) << "a ninth frame would write past the block";
    EXPECT_EQ(ReadBlock()[6], 8);

    EXPECT_FALSE(block.Finished());
    const int fd = shm_open(kExportBlockName, O_RDWR, 0);
    ASSERT_GE(fd, 0);
    const uint8_t flags = 0x08 | 0x01;
    ASSERT_EQ(pwrite(fd, &flags, 1, 8), 1);
    close(fd);
    EXPECT_TRUE(block.Finished());
    block.Release();
    EXPECT_FALSE(standin::BlockNameExists());
}

TEST(ExportBlockTest, ALeftoverStillMappedElsewhereIsNeitherReusedNorTouched)
{
    // A smaller block of the same name that someone still maps.
    shm_unlink(kExportBlockName);
    const int fd = shm_open(kExportBlockName, O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64), 0);
    auto* old = static_cast<uint8_t*>(mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    ASSERT_NE(old, MAP_FAILED);
    memset(old, 0xA5, 64);

    ExportBlock block;
    ASSERT_EQ(block.Create(16, 16, 3), -1);
    const Bytes pixels(16 * 16 * 3, 0x3C);
    for (int k = 0; k < 8; ++k)
        block.AddFrame(pixels.data());
    EXPECT_EQ(ReadBlock().size(), 10u + 8 * 16 * 16 * 3);
    EXPECT_EQ(ReadBlock()[10 + 7 * 16 * 16 * 3], 0x3C);
    EXPECT_EQ(Bytes(old, old + 64), Bytes(64, 0xA5));
    munmap(old, 64);
}

TEST(ExportBlockTest, ABlockThatCannotBeMadeIsAnErrorNotACrash)
{
    struct Case {
        int width, height, bytesPerPixel;
    };
    // Larger than /dev/shm (or the command line's eight digits); outside the
    // header's 16-bit fields; no frame at all.
    for (const Case& c : {Case{65535, 65535, 3}, Case{65536, 1, 3}, Case{0, 480, 3}, Case{640, 480, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ExportBlock block;
        EXPECT_EQ(block.Create(c.width, c.height, c.bytesPerPixel), EXPORT_ERR_MAPPING);
        EXPECT_FALSE(block.Mapped());
        EXPECT_FALSE(standin::BlockNameExists());
    }
}

TEST(ExportBlockTest, NoRoomForTheBlockIsAnErrorNotASignalLater)
{
    // A child whose file size limit stands in for a full /dev/shm: without
    // the reservation the block would be made and the first copy die of SIGBUS.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        ExportBlock block;
        const bool refused =
            block.Create(640, 480, 3) == EXPORT_ERR_MAPPING && !block.Mapped() && !standin::BlockNameExists();
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What fn returns, run in a forked child that has dropped to uid.
template <typename Fn>
std::string AsUserSays(uid_t uid, Fn fn)
{
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        const std::string text = testsupport::BecomeUser(uid) ? fn() : "cannot become uid " + std::to_string(uid);
        const bool written = write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

// Another user's file, link or folder under the block's fixed name: the
// export fails, naming the file and its owner, and leaves it alone. The
// files are planted in a /dev/shm of the test's own.
TEST(ExportBlockTest, AnotherUsersFileUnderTheNameIsNamedWithItsOwner)
{
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    const uid_t user = testsupport::OtherUid(0);
    const uid_t other = testsupport::OtherUid(1);
    const std::string path = std::string("/dev/shm") + kExportBlockName;
    struct Case {
        const char* name;
        int (*plant)(const char* path);
        const char* what;
    };
    const Case cases[] = {
        {"file open to all",
         [](const char* at) {
             const int fd = open(at, O_WRONLY | O_CREAT | O_EXCL, 0666);
             const bool made = fd >= 0 && fchmod(fd, 0666) == 0 && write(fd, "theirs", 6) == 6;
             close(fd);
             return made ? 0 : 1;
         },
         "belongs to %, not to you"},
        {"link", [](const char* at) { return symlink("/dev/shm/elsewhere", at) == 0 ? 0 : 1; },
         "is a symbolic link of %"},
        {"folder", [](const char* at) { return mkdir(at, 0777) == 0 ? 0 : 1; }, "is a folder of %"},
    };
    const testsupport::PrivateShmRun run = testsupport::InPrivateShm("1m", [&] {
        std::string said;
        for (const Case& c : cases) {
            if (testsupport::AsUser(other, [&] { return c.plant(path.c_str()); }) != 0)
                return std::string("cannot plant the ") + c.name;
            said += AsUserSays(user, [] {
                ExportBlock block;
                return std::to_string(block.Create(2, 2, 3)) + " " + block.Refusal();
            });
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0 || st.st_uid != other)
                said += " (removed)";
            else if (S_ISREG(st.st_mode) && st.st_size != 6)
                said += " (written)";
            said += "\n";
            unlink(path.c_str());
            rmdir(path.c_str());
        }
        return said;
    });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    std::string expected;
    for (const Case& c : cases) {
        std::string what = c.what;
        what.replace(what.find('%'), 1, trv::ipc::DescribeUser(other));
        expected += "0 shared object " + path + " " + what + "; remove it (its owner or root can)\n";
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.text, expected);
}

TEST(ExportBlockTest, AFullFolderIsNamedInTheRefusal)
{
    const testsupport::PrivateShmRun run = testsupport::InPrivateShm("64k", [] {
        ExportBlock block;
        const int code = block.Create(640, 480, 3);
        return std::to_string(code) + " " + block.Refusal() + (standin::BlockNameExists() ? " (left behind)" : "");
    });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.text,
              "0 cannot reserve 7372810 bytes for shared object /dev/shm/TRV_QRV_ShareBuffer: No space left on device");
}

TEST(AnalyserChildrenTest, SizeArgumentHasEightUpperCaseDigits)
{
    EXPECT_EQ(AnalyserSizeArgument(10), "$0000000A");
    EXPECT_EQ(AnalyserSizeArgument(49766410), "$02F7600A");  // 10 + 8 x 1920 x 1080 x 3
    EXPECT_EQ(AnalyserSizeArgument(0xFFFFFFFFu), "$FFFFFFFF");
}

TEST(AnalyserChildrenTest, EveryEndedAnalyserIsReaped)
{
    standin::Run run("reap");
    AnalyserChildren children;
    pid_t pid = 0;
    EXPECT_NE(children.Start("/nonexistent/QRVL3", 10, &pid), 0);
    EXPECT_EQ(children.Running(), 0u);

    // One analyser exits at once, the other holds the block until released.
    ExportBlock block;
    ASSERT_EQ(block.Create(1, 1, 2), -1);
    pid_t first = 0, second = 0;
    ASSERT_EQ(children.Start(TRV_STANDIN_ANALYSER, block.Size(), &first), 0);
    ASSERT_TRUE(standin::WaitFor([&] { return children.Ended(first); }));
    run.Env("QRV_STANDIN_MODE", "hold");
    ASSERT_EQ(children.Start(TRV_STANDIN_ANALYSER, block.Size(), &second), 0);
    EXPECT_TRUE(standin::Gone(first)) << "left as a zombie";
    ASSERT_TRUE(standin::WaitFor([&] { return run.Report().find("header 10 1 1 0 4") != std::string::npos; }));
    EXPECT_EQ(run.Args(), "-s\n$0000001A\n");
    EXPECT_FALSE(children.Ended(second));
    run.Release();
    ASSERT_TRUE(standin::WaitFor([&] {
        children.ReapEnded();
        return children.Running() == 0;
    }));
    EXPECT_TRUE(standin::Gone(second));
}

}  // namespace
