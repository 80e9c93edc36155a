// The card's state file as other programs can leave it: truncated while in
// use, cut short, or holding something else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ipc/Refusals.h"
#include "sim/core/StateFile.h"
#include "tests/sim/core/SimTestSupport.h"
#include "tests/support/OtherUser.h"

namespace {

namespace fs = std::filesystem;

// OpenMarked's initialiser writes this value at the EEPROM offset, so reading it back shows the
// initialiser has run on the file or on its in-memory state.
constexpr uint32_t kMarker = 0xC0FFEE01;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's contents, creating the file if needed.
void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Opens the file; a fresh one gets the marker in its EEPROM area.
std::unique_ptr<sim::StateFile> OpenMarked(const std::string& path, bool* initialised = nullptr)
{
    // initialised is cleared first and is set only inside the initialiser. Afterwards it tells
    // whether open had to make the content fresh, which happens for a new, damaged or refused
    // file.
    if (initialised)
        *initialised = false;
    return sim::StateFile::open(path, [initialised](sim::StateFile& f) {
        f.writeU32(sim::StateFile::kEepromAt, kMarker);
        if (initialised)
            *initialised = true;
    });
}

TEST(StateFileAccess, FileTruncatedWhileInUseGivesErrorsNotSignals)
{
    simtest::TempStateDir dir;
    const std::string path = dir.path() + "/card-X.state";
    auto f = OpenMarked(path);
    ASSERT_TRUE(f->persistent());
    ASSERT_EQ(f->readU32(sim::StateFile::kEepromAt), kMarker);

    // The file is cut to 100 bytes while the object still has it open, so every later access must
    // fail with an error and no signal.
    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    uint8_t flash[16];
    // The 0xAA fill lets the next checks prove that a failed read zeroes all 16 bytes instead of
    // leaving them as they were.
    std::fill(std::begin(flash), std::end(flash), 0xAA);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f->read(sim::StateFile::kFlashAt, flash, sizeof flash));
    EXPECT_EQ(std::count(std::begin(flash), std::end(flash), 0), 16);
    // Writes and modifies fail too. stderr is captured to find the "changed from outside" warning.
    EXPECT_FALSE(f->write(sim::StateFile::kEepromAt, flash, sizeof flash));
    EXPECT_FALSE(f->modify(sim::StateFile::kEepromAt, 4, [](uint8_t* b) { b[0] ^= 1; }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("changed from outside"), std::string::npos) << err;
    // The write did not grow the file into a hole.
    EXPECT_EQ(fs::file_size(path), 100u);
}

TEST(StateFileAccess, DamagedFileIsKeptAsideAndReported)
{
    struct Case {
        const char* what;
        size_t offset;  // where the damage goes; SIZE_MAX cuts the last byte off
        uint8_t value;
        const char* reason;
    };
    // Three kinds of damage are tested: one byte missing, a wrong magic value and layout number 7.
    // Each must put its reason in the warning.
    const Case cases[] = {
        {"one byte short", SIZE_MAX, 0, "bytes instead of"},
        {"bad magic", sim::StateFile::kMagicAt, 0x00, "not a card state file"},
        {"other layout", sim::StateFile::kLayoutAt, 0x07, "layout 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simtest::TempStateDir dir;
        const std::string path = dir.path() + "/card-X.state";
        // The first open creates the file, and reset closes it so the next open reuses the same
        // file.
        OpenMarked(path).reset();
        // A custom EEPROM image, as a written EDID leaves it.
        OpenMarked(path)->writeU32(sim::StateFile::kEepromAt + 4, 0x12345678);
        std::vector<uint8_t> bytes = FileBytes(path);
        if (c.offset == SIZE_MAX)
            bytes.pop_back();
        else
            bytes[c.offset] = c.value;
        PutBytes(path, bytes);

        // The damaged file must be replaced: the initialiser runs, no error remains and the custom
        // word goes back to 0. The damaged bytes are kept exactly in path.damaged, and the warning
        // names that path.
        testing::internal::CaptureStderr();
        bool initialised = false;
        auto f = OpenMarked(path, &initialised);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(initialised);
        EXPECT_TRUE(f->error().empty()) << f->error();
        EXPECT_EQ(f->readU32(sim::StateFile::kEepromAt + 4), 0u);
        EXPECT_EQ(FileBytes(path + ".damaged"), bytes);
        EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find(path + ".damaged"), std::string::npos) << err;
    }
}

// Each damaged file gets the next free name. The first goes to .damaged and the second to
// .damaged.1, leaving the earlier copy as it was.
TEST(StateFileAccess, EarlierDamagedCopiesAreNotOverwritten)
{
    simtest::TempStateDir dir;
    const std::string path = dir.path() + "/card-X.state";
    // Three bytes cannot be a state file, so the first open sets them aside.
    PutBytes(path, {1, 2, 3});
    testing::internal::CaptureStderr();
    OpenMarked(path).reset();
    PutBytes(path, {4, 5});
    OpenMarked(path).reset();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FileBytes(path + ".damaged"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(FileBytes(path + ".damaged.1"), (std::vector<uint8_t>{4, 5}));

    // A sound file is kept as it is.
    bool initialised = true;
    // The value 7 is written through one open and read back through another, so the sound file was
    // reused. initialised starts true and OpenMarked clears it, so staying false proves the
    // initialiser did not run, and no .damaged.2 was made.
    OpenMarked(path)->writeU32(sim::StateFile::kEepromAt, 7);
    EXPECT_EQ(OpenMarked(path, &initialised)->readU32(sim::StateFile::kEepromAt), 7u);
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(fs::exists(path + ".damaged.2"));
}

// Sets or clears environment variables for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable. Each old value is copied into an optional before setenv
    // runs, because setenv may invalidate the pointer getenv returned.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Copying is deleted so each value is restored only once. OnlyTheTemporaryFolder can still
    // return one by value because C++17 elides the copy of a returned temporary.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// No state folder named and no home: only the temporary folder is left.
ScopedEnv OnlyTheTemporaryFolder(const std::string& tmp)
{
    // Clearing every earlier candidate makes the lookup fall through to TMPDIR, which is set to
    // tmp.
    return ScopedEnv{{"TRV_SIM_STATE_DIR", nullptr},
                     {"XDG_RUNTIME_DIR", nullptr},
                     {"XDG_STATE_HOME", nullptr},
                     {"HOME", nullptr},
                     {"TMPDIR", tmp.c_str()}};
}

std::string OwnTemporaryName(const std::string& tmp)
{
    // This is the name expected in the temporary folder, built from the user id: uid 1000 with tmp
    // /tmp gives /tmp/trv-sim-1000.
    return tmp + "/trv-sim-" + std::to_string(getuid());
}

// The candidates in order are TRV_SIM_STATE_DIR as named, XDG_RUNTIME_DIR/trv-sim,
// XDG_STATE_HOME/trv-sim, HOME/.local/state/trv-sim and then TMPDIR/trv-sim-<uid>. Each case
// unsets the ones before its expected winner. Relative values are skipped, so "run" and "state"
// fall through to HOME.
TEST(StateFolder, FoldersOfTheUsersOwnComeBeforeTheTemporaryFolder)
{
    simtest::TempStateDir dir;
    const std::string d = dir.path();
    const std::string named = d + "/named";
    const std::string run = d + "/run";
    const std::string state = d + "/state";
    const std::string home = d + "/home";
    const struct {
        const char* what;
        const char* named;
        const char* runtime;
        const char* state;
        const char* home;
        std::string expected;
    } cases[] = {
        {"named", named.c_str(), run.c_str(), state.c_str(), home.c_str(), named},
        {"runtime", nullptr, run.c_str(), state.c_str(), home.c_str(), run + "/trv-sim"},
        {"state home", nullptr, nullptr, state.c_str(), home.c_str(), state + "/trv-sim"},
        {"relative ones do not count", nullptr, "run", "state", home.c_str(), home + "/.local/state/trv-sim"},
        {"temporary", nullptr, nullptr, nullptr, nullptr, OwnTemporaryName(d)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv env{{"TRV_SIM_STATE_DIR", c.named},
                      {"XDG_RUNTIME_DIR", c.runtime},
                      {"XDG_STATE_HOME", c.state},
                      {"HOME", c.home},
                      {"TMPDIR", d.c_str()}};
        std::string refusal;
        // The lookup must create the folder it picks and leave no refusal.
        EXPECT_EQ(sim::StateDirectory(&refusal), c.expected);
        EXPECT_EQ(refusal, "");
        // Each is made private.
        struct stat st {};
        // lstat does not follow links, so a link in the chosen place could not pass as a folder.
        // The folder itself must have mode 0700.
        ASSERT_EQ(lstat(c.expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// Every candidate gets the check of the temporary folder: this user's, 0700,
// no link, in a folder no one else can change.
TEST(StateFolder, EachCandidateThatIsNotPrivatelyTheUsersIsRefused)
{
    simtest::TempStateDir dir;
    const std::string d = dir.path();
    auto openToAll = [](const std::string& p) {
        fs::create_directories(p);
        fs::permissions(p, fs::perms::all);
    };
    // The link points at a folder that is itself private, so the link is the only thing there to
    // refuse.
    auto linkToPrivate = [](const std::string& p) {
        fs::create_directories(p + "-real");
        fs::permissions(p + "-real", fs::perms::owner_all);
        fs::create_directories(fs::path(p).parent_path());
        fs::create_directory_symlink(p + "-real", p);
    };
    auto anotherUsers = [](const std::string& p) {
        fs::create_directories(p);
        fs::permissions(p, fs::perms::all);
        // Giving the folder to uid 4321 needs root. A failed ASSERT here ends only this lambda,
        // not the test.
        ASSERT_EQ(chown(p.c_str(), 4321, 4321), 0);
    };
    struct Case {
        const char* what;
        const char* variable;
        std::string value;
        // made is what gets spoiled. For XDG_STATE_HOME and HOME it is the trv-sim folder itself;
        // in the other cases it is the folder the variable names. folder is the path the refusal
        // must name.
        std::string made;  // what the case spoils
        std::function<void(const std::string&)> spoil;
        std::string folder;
        std::string reason;
        bool rootOnly;
    };
    const std::vector<Case> cases{
        {"named, open to all", "TRV_SIM_STATE_DIR", d + "/named", d + "/named", openToAll, d + "/named",
         "has mode 0777, not 0700", false},
        {"named, a link", "TRV_SIM_STATE_DIR", d + "/link", d + "/link", linkToPrivate, d + "/link",
         "is a symbolic link", false},
        {"runtime folder open to all", "XDG_RUNTIME_DIR", d + "/run", d + "/run", openToAll, d + "/run/trv-sim",
         "is in " + d + "/run, which others may change (mode 0777)", false},
        {"another user's runtime folder", "XDG_RUNTIME_DIR", d + "/theirs", d + "/theirs", anotherUsers,
         d + "/theirs/trv-sim", "is in " + d + "/theirs, which belongs to uid 4321", true},
        {"state home, made by another user", "XDG_STATE_HOME", d + "/state", d + "/state/trv-sim", anotherUsers,
         d + "/state/trv-sim", "belongs to uid 4321, not to you", true},
        {"home, a link", "HOME", d + "/home", d + "/home/.local/state/trv-sim", linkToPrivate,
         d + "/home/.local/state/trv-sim", "is a symbolic link", false},
    };
    for (const Case& c : cases) {
        if (c.rootOnly && geteuid() != 0)
            continue;  // only root can give a folder to another user here
        SCOPED_TRACE(c.what);
        // Every case spoils a different path, so sharing d does not carry one case's damage into
        // the next.
        c.spoil(c.made);
        ScopedEnv env{{"TRV_SIM_STATE_DIR", nullptr},
                      {"XDG_RUNTIME_DIR", nullptr},
                      {"XDG_STATE_HOME", nullptr},
                      {"HOME", nullptr},
                      {"TMPDIR", d.c_str()}};
        // This is set after ScopedEnv has saved the variable, so its destructor still removes it
        // again.
        setenv(c.variable, c.value.c_str(), 1);
        std::string refusal;
        EXPECT_EQ(sim::StateDirectory(&refusal), "");
        EXPECT_EQ(refusal, "state folder " + c.folder + " " + c.reason);
        // The same refusal text must also be recorded as trv::ipc::LastRefusal().
        EXPECT_EQ(trv::ipc::LastRefusal(), refusal);
    }
}

// As the issue saw it: a user whose XDG_RUNTIME_DIR names another user's
// folder that is open to all. Nothing of the card's state lands there.
TEST(StateFolder, AnotherUsersRuntimeFolderIsRefusedToAUserWhoIsNotRoot)
{
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    // A 0777 folder is given to OtherUid(1), and OtherUid(0) then names it in XDG_RUNTIME_DIR.
    char made[] = "/tmp/trv-theirs-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string theirs = made;
    ASSERT_EQ(chmod(made, 0777), 0);
    const uid_t them = testsupport::OtherUid(1);
    ASSERT_EQ(chown(made, them, them), 0);
    // AsUser runs the lambda as that user and returns its result. Each non-zero code stands for
    // one way of failing, as the message below lists.
    const int rc = testsupport::AsUser(testsupport::OtherUid(0), [&] {
        ScopedEnv env{{"TRV_SIM_STATE_DIR", nullptr}, {"XDG_RUNTIME_DIR", theirs.c_str()}};
        std::string refusal;
        if (!sim::StateDirectory(&refusal).empty())
            return 1;
        const std::string expected =
            "state folder " + theirs + "/trv-sim is in " + theirs + ", which belongs to uid " + std::to_string(them);
        if (refusal != expected) {
            std::fprintf(stderr, "refused as: %s\n", refusal.c_str());
            return 2;
        }
        // A bench built as that user must keep the card's state in memory.
        auto bench = sim::Bench::fromJson(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101"}]})");
        return bench->card(0).state().persistent() ? 3 : 0;
    });
    EXPECT_EQ(rc, 0) << "1: accepted, 2: message, 3: state written";
    // Nothing was created in the other user's folder.
    EXPECT_TRUE(fs::is_empty(theirs));
    fs::remove_all(theirs);
}

TEST(StateFolder, ATemporaryFolderThatIsNotPrivatelyTheUsersIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"open to all",
         [](const std::string& p) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::all);
         },
         "has mode 0777, not 0700"},
        {"a link to a private folder",
         [](const std::string& p) {
             fs::create_directory(p + "-real");
             fs::permissions(p + "-real", fs::perms::owner_all);
             fs::create_directory_symlink(p + "-real", p);
         },
         "is a symbolic link"},
        {"a file", [](const std::string& p) { PutBytes(p, {1}); }, "is not a folder"},
    };
    // Only root can give a folder to another user here.
    if (geteuid() == 0)
        cases.push_back({"another user's",
                         [](const std::string& p) {
                             fs::create_directory(p);
                             fs::permissions(p, fs::perms::owner_all);
                             ASSERT_EQ(chown(p.c_str(), 4321, 4321), 0);
                         },
                         "belongs to uid 4321, not to you"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so the candidate name is free before make spoils it.
        simtest::TempStateDir dir;
        // The spoiled thing takes exactly the name the lookup would use, and then only TMPDIR is
        // left pointing at it.
        c.make(OwnTemporaryName(dir.path()));
        ScopedEnv env = OnlyTheTemporaryFolder(dir.path());
        std::string refusal;
        EXPECT_EQ(sim::StateDirectory(&refusal), "");
        EXPECT_EQ(refusal, "state folder " + OwnTemporaryName(dir.path()) + " " + c.reason);
    }
}

TEST(StateFolder, AnotherUsersTrapInTheTemporaryFolderIsNotWalkedInto)
{
    // Made first by someone else, open to all, with a link named like a
    // state file that points at one of the victim's files.
    simtest::TempStateDir dir;
    const std::string trap = OwnTemporaryName(dir.path());
    fs::create_directory(trap);
    fs::permissions(trap, fs::perms::all);
    const std::string victim = dir.path() + "/victim";
    PutBytes(victim, {});
    // The link carries the state-file name for the card's serial, so following it would write into
    // victim.
    fs::create_symlink(victim, trap + "/" + sim::StateFileName("K001F0101"));

    ScopedEnv env = OnlyTheTemporaryFolder(dir.path());
    testing::internal::CaptureStderr();
    auto bench = sim::Bench::fromJson(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101"}]})");
    const std::string err = testing::internal::GetCapturedStderr();
    // One line on stderr names the folder and the reason, and says the state stays in memory.
    EXPECT_EQ(err, "card model: state folder " + trap +
                       " has mode 0777, not 0700; the cards keep their state in memory only\n");
    EXPECT_EQ(bench->stateDir(), "");
    ASSERT_EQ(bench->cardCount(), 1u);
    EXPECT_FALSE(bench->card(0).state().persistent());
    // victim stays empty and the trap's first entry is still the link.
    EXPECT_EQ(fs::file_size(victim), 0u);
    EXPECT_EQ(fs::directory_iterator(trap)->path().filename(), sim::StateFileName("K001F0101"));
}

TEST(StateFileAccess, ALinkOrAPipeNamedLikeAStateFileIsNeitherFollowedNorWritten)
{
    simtest::TempStateDir dir;
    const std::string victim = dir.path() + "/victim";
    PutBytes(victim, {});
    fs::create_symlink(victim, dir.path() + "/card-L.state");
    // This link dangles, so following it would create nowhere.
    fs::create_symlink(dir.path() + "/nowhere", dir.path() + "/card-D.state");
    ASSERT_EQ(mkfifo((dir.path() + "/card-P.state").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"card-L.state", "is a symbolic link"},
        {"card-D.state", "is a symbolic link"},
        {"card-P.state", "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path() + "/" + c.name;
        bool initialised = false;
        auto f = OpenMarked(path, &initialised);
        // Each file is refused with its own reason, yet the initialiser still runs and the marker
        // reads back from memory.
        EXPECT_FALSE(f->persistent());
        EXPECT_EQ(f->error(), "state file " + path + " " + c.reason);
        // The state still works, in memory.
        EXPECT_TRUE(initialised);
        EXPECT_EQ(f->readU32(sim::StateFile::kEepromAt), kMarker);
    }
    // The first link's target is untouched, and the dangling link's target was never created.
    EXPECT_EQ(fs::file_size(victim), 0u);
    EXPECT_FALSE(fs::exists(dir.path() + "/nowhere"));
}

}  // namespace
