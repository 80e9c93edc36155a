/*
 * Runs FirmwareUpdateFanOut over the two cards of an LVDS array, using a shell script installed as
 * TRVFwUpd32 in the folder named by TRV_SHARED_DIR. The script appends "start", "end" and its pid
 * to files in that folder, sleeps for STANDIN_SLEEP seconds and exits with the code in
 * STANDIN_EXIT_<bus>. Each test calls Run and then reads those files and the cards' claim flags.
 * Together these show whether the updaters overlapped, how failures are reported, and whether
 * every card was released.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "device/pci/SystemDeviceEnumerator.h"
#include "device/pci/SystemDevice_PlxSeries.h"
#include "device/hardware/Hardware_TRV.h"
#include "device/physical/PhysicalDevice_TRV04.h"
#include "device/update/FirmwareUpdateFanOut.h"
#include "tests/device/cards/CardTestSupport.h"

namespace trv::dev {

namespace {

bool IsCard(SystemDevice* d)
{
    return d->record.deviceType >= 2 && d->record.deviceType <= 4;
}

// The two cards of an LVDS array, updated through a stand-in updater that
// logs its start and end with its bus number, waits a while and exits with
// the code its card's bus names in the environment.
class FanOut : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that time_ exists before it is dropped.
        cardtest::BenchFixture::SetUp();
        // The update waits on real threads and processes: real time here.
        time_.reset();
        folder_ = state_.path() + "/shared";
        std::filesystem::create_directories(folder_);
        // The tests read the script's log from here, so this is the folder the updater is taken
        // from.
        setenv("TRV_SHARED_DIR", folder_.c_str(), 1);
        package_ = state_.path() + "/update.vxf";
        // The package's contents are never checked; a missing path is what makes Run return -56.
        std::ofstream(package_) << "package";
        const std::string path = folder_ + "/TRVFwUpd32";
        // $2 is the card's bus and ${10} the tenth argument, which the first test expects to be 4.
        std::ofstream(path) << R"(#!/bin/sh
log="$(dirname "$0")/log.txt"
bus="$2"
echo "start $bus ${10}" >> "$log"
[ -n "$STANDIN_IGNORE_TERM" ] && trap '' TERM
echo "$$" >> "$(dirname "$0")/pids.txt"
sleep "${STANDIN_SLEEP:-0.2}"
echo "end $bus" >> "$log"
eval "code=\${STANDIN_EXIT_$bus:-0}"
exit "$code"
)";
        chmod(path.c_str(), 0755);
        UseBench(
            R"({ "cards": [ { "model": "lvds", "serial": "L001M0301" }, { "model": "lvds", "serial": "L001S0302" } ] })");
        // Built after UseBench, whose backend is what the enumerator probes.
        enumerator_ = std::make_unique<SystemDeviceEnumerator_Plx>(IsCard);
        for (auto& d : enumerator_->Devices())
            if (IsCard(d.get()))
                owned_.push_back(std::make_unique<PhysicalDevice_TRV04_LVDS>(d.get()));
        for (auto& c : owned_)
            cards_.push_back(c.get());
        ASSERT_EQ(cards_.size(), 2u);
    }
    void TearDown() override
    {
        // The cards go before the enumerator whose devices they wrap, and both go before the base
        // drops the backend.
        owned_.clear();
        enumerator_.reset();
        for (const char* v : {"TRV_SHARED_DIR", "STANDIN_SLEEP"})
            unsetenv(v);
        cardtest::BenchFixture::TearDown();
    }
    int Bus(int card)
    {
        // The bus of the card's bridge companion is what the script gets as $2, so log lines and
        // STANDIN_EXIT_ keys refer to this card.
        return static_cast<SystemDevice_Plx8311*>(cards_[card]->GetSystemDevice())->companion->Key().bus();
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        std::ifstream in(folder_ + "/log.txt");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool Claimed(int card) { return cards_[card]->GetSystemDevice()->claimed; }
    // The range constructor converts each card pointer to UpdatableCard*.
    std::vector<UpdatableCard*> Updatable() const { return {cards_.begin(), cards_.end()}; }

    std::string folder_, package_;
    std::unique_ptr<SystemDeviceEnumerator_Plx> enumerator_;
    std::vector<std::unique_ptr<PhysicalDevice_TRV>> owned_;
    std::vector<PhysicalDevice_TRV*> cards_;
    // One instance serves every Run in a test, so the limits set on it carry over to later runs.
    FirmwareUpdateFanOut fanOut_;
};

TEST_F(FanOut, BothCardsUpdateAtTheSameTime)
{
    ASSERT_EQ(fanOut_.Run(Updatable(), package_.c_str()), 0);
    std::vector<std::string> log = Log();
    // Two starts and two ends, one pair per card.
    ASSERT_EQ(log.size(), 4u);
    // Both updaters started before either ended, each with -dtid 4.
    EXPECT_EQ(log[0].rfind("start ", 0), 0u);
    EXPECT_EQ(log[1].rfind("start ", 0), 0u);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(std::find(log.begin(), log.end(), "start " + std::to_string(Bus(i)) + " 4"), log.end())
            << log[0] << " / " << log[1] << " / bus " << Bus(i);
    EXPECT_FALSE(Claimed(0));
    EXPECT_FALSE(Claimed(1));
}

TEST_F(FanOut, TheFirstFailureIsReportedAndEveryCardReleased)
{
    // Only card 0's script exits with 1; Run reports -1.
    setenv(("STANDIN_EXIT_" + std::to_string(Bus(0))).c_str(), "1", 1);
    EXPECT_EQ(fanOut_.Run(Updatable(), package_.c_str()), -1);
    unsetenv(("STANDIN_EXIT_" + std::to_string(Bus(0))).c_str());
    // Four lines mean the failure did not cut short the other card's updater.
    EXPECT_EQ(Log().size(), 4u) << "the other card's updater still ran to its end";
    EXPECT_FALSE(Claimed(0));
    EXPECT_FALSE(Claimed(1));
    // A missing package gives -56, and the log is unchanged.
    EXPECT_EQ(fanOut_.Run(Updatable(), (state_.path() + "/missing.vxf").c_str()), -56);
    EXPECT_EQ(Log().size(), 4u) << "nothing started for a missing package";
}

TEST_F(FanOut, ACardHeldElsewhereStopsTheUpdateBeforeAnythingStarts)
{
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string name = cards_[1]->GetSystemDevice()->name;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);
        // The child's own enumerator claims card 1, then blocks on the read until the parent
        // closes its end; the read returns 0 at end of file.
        SystemDeviceEnumerator_Plx other(IsCard);
        for (auto& d : other.Devices())
            if (d->name == name && d->Claim() == 0) {
                char c;
                if (write(ready[1], "x", 1) != 1 || read(release[0], &c, 1) != 0)
                    _exit(2);
                _exit(0);
            }
        _exit(1);
    }
    close(ready[1]);
    close(release[0]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // Run gets -8, the busy result a claim gets.
    EXPECT_EQ(fanOut_.Run(Updatable(), package_.c_str()), -8);
    EXPECT_TRUE(Log().empty());
    // Run gave back card 0 before anything started, even though only card 1 was held elsewhere.
    EXPECT_FALSE(Claimed(0)) << "the first card is not left claimed";
    close(release[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FanOut, AnOpenCardStaysOpenAndUsable)
{
    // Opening claims the card, and Run must neither release it nor close it.
    ASSERT_EQ(cards_[0]->Open(), 0);
    EXPECT_EQ(fanOut_.Run(Updatable(), package_.c_str()), 0);
    EXPECT_TRUE(cards_[0]->IsOpen());
    EXPECT_TRUE(Claimed(0));
    EXPECT_FALSE(Claimed(1));
    VideoTiming t;
    // The card still answers hardware calls after the update.
    EXPECT_EQ(cards_[0]->Hardware()->GetTiming(&t), 0);
    EXPECT_EQ(cards_[0]->Close(), 0);
}

TEST_F(FanOut, ATimeOutStopsTheUpdatersAndKeepsTheCardsUntilTheyAreGone)
{
    struct Case {
        const char* what;
        bool ignoresTerm;  // only SIGKILL ends it
    };
    // Both cases must give the same result: stopped, reaped updaters and released cards.
    for (const Case c : {Case{"ends on SIGTERM", false}, Case{"ignores SIGTERM", true}}) {
        SCOPED_TRACE(c.what);
        // The files are cleared so each case counts only its own lines and pids.
        std::filesystem::remove(folder_ + "/log.txt");
        std::filesystem::remove(folder_ + "/pids.txt");
        // A 3-second sleep outlasts the 1000 ms limit, so every run times out with -53.
        setenv("STANDIN_SLEEP", "3", 1);
        if (c.ignoresTerm)
            setenv("STANDIN_IGNORE_TERM", "1", 1);
        fanOut_.SetLimitMs(1000);  // time enough for both to start
        fanOut_.SetStopGraceMs(300);
        EXPECT_EQ(fanOut_.Run(Updatable(), package_.c_str()), -53);
        unsetenv("STANDIN_IGNORE_TERM");
        unsetenv("STANDIN_SLEEP");
        // Both updaters were stopped before the call gave the cards back.
        for (const std::string& line : Log())
            EXPECT_NE(line.rfind("end", 0), 0u) << line;
        int stopped = 0;
        std::ifstream pids(folder_ + "/pids.txt");
        // kill with signal 0 still succeeds on an unreaped zombie, so a failure here shows each
        // updater was both ended and reaped.
        for (pid_t pid = 0; pids >> pid; ++stopped)
            EXPECT_NE(kill(pid, 0), 0) << "still running: " << pid;
        EXPECT_EQ(stopped, 2);
        EXPECT_FALSE(fanOut_.Busy());
        EXPECT_FALSE(Claimed(0));
        EXPECT_FALSE(Claimed(1));
    }
    // The grace stays at 300 ms; a normal run afterwards shows the fan-out works again after a
    // timeout.
    fanOut_.SetLimitMs(FirmwareUpdateFanOut::kDefaultLimitMs);
    EXPECT_EQ(fanOut_.Run(Updatable(), package_.c_str()), 0);
}

}  // namespace

}  // namespace trv::dev
