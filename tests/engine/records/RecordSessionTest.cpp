// Where a recording's files go: folder patterns and their numbered folders,
// the checks at start, and the names of the image and audio files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/records/RecordSession.h"
#include "platform/file/TemporaryFile.h"

namespace trv {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary root whose out folder holds a Run1 folder, a My#Saves folder
// and a plain file Take4.d. HOME points at the root, so "~/out" names the same folder as out_.
class RecordSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(::testing::TempDir()) / "record-session-XXXXXX").string();
        // mkdtemp fills in the XXXXXX and creates the folder in place. A null result means no
        // folder, and the fatal assert stops SetUp there.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        out_ = root_ + "/out";
        fs::create_directories(out_ + "/Run1");
        fs::create_directories(out_ + "/My#Saves");
        // Take4.d is a file, not a folder, so a later "Take#.d" pattern has to pass over number 4.
        std::ofstream(out_ + "/Take4.d").put('x');
        const char* home = std::getenv("HOME");
        // An unset HOME is kept as an empty string, so TearDown leaves HOME set but empty.
        oldHome_ = home ? home : "";
        ::setenv("HOME", root_.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("HOME", oldHome_.c_str(), 1);
        // Removes the numbered folders that Prepare created, along with the fixture's own.
        fs::remove_all(root_);
    }

    std::string root_, out_, oldHome_;
};

TEST_F(RecordSessionTest, FolderTextsAsTheTabShowsThem)
{
    // multiple means the text is a numbered-folder pattern, and valid means the folder it needs
    // exists. "My#Saves/Run#" is multiple but not valid, even though My#Saves exists.
    struct Case {
        std::string text;
        bool multiple, valid;
    };
    const Case cases[] = {
        {out_, false, true},
        {out_ + "/", false, true},
        {"~/out", false, true},
        {out_ + "/missing", false, false},
        {out_ + "/Run#", true, true},
        {out_ + "/Run#/", true, true},
        {"~/out/Run#", true, true},
        {out_ + "/My#Saves", true, true},
        {out_ + "/My#Saves/Run#", true, false},
        {out_ + "/missing/Run#", true, false},
    };
    for (const Case& c : cases) {
        const RecordFolderCheck check = RecordSession::CheckFolder(c.text);
        EXPECT_EQ(check.multiple, c.multiple) << c.text;
        EXPECT_EQ(check.valid, c.valid) << c.text;
    }
}

TEST_F(RecordSessionTest, RecordingsOfOneRunGetTheirFoldersAndFileNames)
{
    // Run in order by one session: the folder numbers count on.
    struct Case {
        // The request's first two flags ask for images and for audio. Neither flag gives
        // NothingToRecord, and a false one leaves its names empty in the plan.
        RecordRequest request;
        RecordError error;
        std::string folder, prefix, suffix, audioFile;
        // Plain existing folders may be overwritten. A folder freshly numbered from a pattern may
        // not.
        bool mayOverwrite;
    };
    const std::string out = out_;
    // A name that already ends in the extension, compared without regard to case, keeps it:
    // "Shot_#_x.png" gives suffix "_x.png", and "Audio.WAV" stays as it is for ".wav".
    const Case cases[] = {
        {{false, false, out, "Frame_#", ".jpg", "Audio", ".wav"}, RecordError::NothingToRecord, "", "", "", "", false},
        {{true, false, out, "Frame_#", ".jpg", "Audio", ".wav"},
         RecordError::None,
         out + "/",
         out + "/Frame_",
         ".jpg",
         "",
         true},
        {{true, true, "~/out/", "Shot_#_x.png", ".png", "Audio.WAV", ".wav"},
         RecordError::None,
         out + "/",
         out + "/Shot_",
         "_x.png",
         out + "/Audio.WAV",
         true},
        {{false, true, out, "", "", "Sound", ".raw"}, RecordError::None, out + "/", "", "", out + "/Sound.raw", true},
        {{true, false, out + "/missing", "F#", ".raw", "", ""}, RecordError::FolderMissing, "", "", "", "", false},
        // Run1 exists: the first new folder is Run2, the next Run3.
        {{true, false, out + "/Run#", "F#", ".png", "", ""},
         RecordError::None,
         out + "/Run2/",
         out + "/Run2/F",
         ".png",
         "",
         false},
        {{true, true, "~/out/Run#/", "F#", ".png", "A", ".wav"},
         RecordError::None,
         out + "/Run3/",
         out + "/Run3/F",
         ".png",
         out + "/Run3/A.wav",
         false},
        // Around the last "#"; Take4.d is a file, passed over.
        {{true, false, out + "/Take#.d", "F#", ".png", "", ""},
         RecordError::None,
         out + "/Take5.d/",
         out + "/Take5.d/F",
         ".png",
         "",
         false},
        {{true, false, out + "/My#Saves/Run#", "F#", ".png", "", ""},
         RecordError::FolderMissing,
         "",
         "",
         "",
         "",
         false},
        {{true, false, out + "/missing/Run#", "F#", ".png", "", ""}, RecordError::FolderMissing, "", "", "", "", false},
        {{true, false, out + "/" + std::string(300, 'x') + "#", "F#", ".png", "", ""},
         RecordError::CannotCreateFolder,
         "",
         "",
         "",
         "",
         false},
    };
    // One session serves every case, because the folder numbers carry on from case to case: Run2
    // first, then Run3.
    RecordSession session;
    for (const Case& c : cases) {
        const RecordPlan plan = session.Prepare(c.request);
        SCOPED_TRACE(c.request.folder + " " + c.request.videoName);
        EXPECT_EQ(plan.error, c.error);
        EXPECT_EQ(plan.folder, c.folder);
        EXPECT_EQ(plan.prefix, c.prefix);
        EXPECT_EQ(plan.suffix, c.suffix);
        EXPECT_EQ(plan.audioFile, c.audioFile);
        EXPECT_EQ(plan.mayOverwrite, c.mayOverwrite);
        // A non-empty planned folder must exist on disk once Prepare returns.
        if (!c.folder.empty())
            EXPECT_TRUE(fs::is_directory(c.folder));
    }
    // Failed cases leave no trace. The missing parent is not created, and the 301-character
    // pattern that gives CannotCreateFolder does not produce Run4.
    EXPECT_FALSE(fs::exists(out_ + "/missing"));
    EXPECT_FALSE(fs::exists(out_ + "/Run4"));

    EXPECT_EQ(RecordErrorText(RecordError::None), "");
    EXPECT_EQ(RecordErrorText(RecordError::NothingToRecord), "Nothing to record");
    EXPECT_EQ(RecordErrorText(RecordError::CannotCreateFolder),
              "Cannot start record: failed to create recording folder");
    EXPECT_EQ(RecordErrorText(RecordError::FolderMissing), "Cannot start record: Target folder does not exist");
}

// A new recording into a folder first removes the temporaries a killed
// recording left there, told by their writer's lock, not by the process id in
// the name; which ones go is the platform's test.
TEST_F(RecordSessionTest, ARecordingRemovesTheTemporariesOfAKilledOne)
{
    // Nobody holds it, though the process its name carries (this one) runs.
    const std::string stale = out_ + "/.Frame_137.png." + std::to_string(::getpid()) + "-6087.part";
    // The stale temporary has the writer's part-file name and carries this running process's id,
    // yet no writer holds it.
    std::ofstream(stale).put('x');
    std::string live;
    // The descriptor stays open through Prepare, so this temporary counts as held and must
    // survive.
    const int fd = CreateTemporaryBeside(out_ + "/Frame_138.png", 0600, live);
    ASSERT_GE(fd, 0);
    RecordSession session;
    EXPECT_EQ(session.Prepare({true, false, out_, "Frame_#", ".png", "", ""}).error, RecordError::None);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    ::close(fd);
}

// These are pure string helpers; none of them touches the file system.
TEST(RecordNamingTest, FolderPatternsAndFileNames)
{
    // A trailing slash is dropped before splitting. The text is a pattern only when its last part
    // holds a "#" and its parent does not. Text without a slash gives the whole text as both
    // parent and last part, and is no pattern.
    struct FolderCase {
        std::string text, parent, last;
        bool pattern;
    };
    const FolderCase folders[] = {
        {"/data/MySaves/Run#", "/data/MySaves", "Run#", true},
        {"/data/MySaves/Run#/", "/data/MySaves", "Run#", true},
        {"/data/My#Saves/Run#", "/data/My#Saves", "Run#", false},
        {"/data/MySaves/Run", "/data/MySaves", "Run", false},
        {"Run#", "Run#", "Run#", false},
        {"/data/A#b#c", "/data", "A#b#c", true},
    };
    for (const FolderCase& f : folders) {
        const FolderParts parts = SplitRecordFolder(f.text);
        EXPECT_EQ(parts.parent, f.parent) << f.text;
        EXPECT_EQ(parts.last, f.last) << f.text;
        EXPECT_EQ(RecordFolderPattern(parts), f.pattern) << f.text;
    }

    // folder, name, extension -> prefix, suffix
    struct NameCase {
        std::string name, extension, prefix, suffix;
    };
    // The name is split at its last "#". "A#b#c" gives prefix "/r/A#b" and suffix "c", and the
    // suffix then gets the extension unless it already ends in it, ignoring case. That is why
    // "Frame_#.png" with ".jpg" becomes ".png.jpg".
    const NameCase names[] = {
        {"Frame_#", ".jpg", "/r/Frame_", ".jpg"},     {"Frame_#.png", ".png", "/r/Frame_", ".png"},
        {"Frame_#.PNG", ".png", "/r/Frame_", ".PNG"}, {"Frame_#.png", ".jpg", "/r/Frame_", ".png.jpg"},
        {"A#b#c", ".raw", "/r/A#b", "c.raw"},         {"x.y#z", ".asc", "/r/x.y", "z.asc"},
    };
    for (const NameCase& n : names) {
        const FrameNames got = RecordFrameNames("/r/", n.name, n.extension);
        EXPECT_EQ(got.prefix, n.prefix) << n.name;
        EXPECT_EQ(got.suffix, n.suffix) << n.name;
    }
    EXPECT_EQ(WithExtension("/r/Audio", ".wav"), "/r/Audio.wav");
    EXPECT_EQ(WithExtension("/r/Audio.WAV", ".wav"), "/r/Audio.WAV");
    EXPECT_EQ(WithExtension("/r/Audio.wav", ".raw"), "/r/Audio.wav.raw");

    // ExpandHome is checked with a fixed HOME, which is put back afterwards. Only a leading "~"
    // alone or "~/" is expanded; "~other" and a "~" inside a path stay as written.
    const char* home = std::getenv("HOME");
    const std::string oldHome = home ? home : "";
    ::setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(ExpandHome("~/MySaves/"), "/home/tester/MySaves/");
    EXPECT_EQ(ExpandHome("~"), "/home/tester");
    EXPECT_EQ(ExpandHome("~other/x"), "~other/x");
    EXPECT_EQ(ExpandHome("/abs/~/x"), "/abs/~/x");
    ::setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace trv
