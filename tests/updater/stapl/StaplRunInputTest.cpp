// stapl_run on files that are no program: each run ends at once with a message
// naming the file and exit code 2, never waiting on the file, reading it
// without end or aborting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/updater/support/PackageBuilder.h"
#include "tests/updater/support/ProgramRun.h"

namespace trv::stapl::test {
namespace {

TEST(StaplRunInput, RefusesWhatIsNoProgramFileWithAMessage)
{
    const char* exe = std::getenv("STAPL_RUN_EXE");
    if (!exe)
        GTEST_SKIP() << "STAPL_RUN_EXE names the program under test";
    const std::string dir = upd::test::TestDir("stapl_run_input");
    const std::string fifo = dir + "/pipe.jam";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: as large as the size says, without writing it.
    const std::string large = dir + "/large.jam";
    const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 20), 0);
    ::close(fd);

    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {fifo, "stapl_run: '" + fifo + "' is not a regular file\n"},
        {"/dev/zero", "stapl_run: '/dev/zero' is not a regular file\n"},
        {dir, "stapl_run: '" + dir + "' is not a regular file\n"},
        {large, "stapl_run: '" + large + "' is larger than 32 MiB\n"},
        {dir + "/missing.jam", "stapl_run: cannot open '" + dir + "/missing.jam': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Only a safety bound on the child: a refusal takes no time at all.
        const upd::test::ProgramOutcome o =
            upd::test::RunProgram(exe, {"-aCONFIGURE", c.path}, std::chrono::seconds(2));
        EXPECT_FALSE(o.killed) << "still running after 2 s";
        EXPECT_EQ(o.exitStatus, 2);
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
    }
}

}  // namespace
}  // namespace trv::stapl::test
