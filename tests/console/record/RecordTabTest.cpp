// The record tab in the whole console on model benches: validation, the
// format and rate lists, recordings with their file and folder names, the
// overwrite question, audio, and the workers' reports. Written files are
// checked by pngcheck, djpeg and python3-pil.
#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include "console/forms/ClassColors.h"
#include "console/mainform/RecordRules.h"
#include "console/preferences/TPreferences.h"
#include "engine/audio/AudioGrabThread.h"
#include "engine/audio/AudioSaverThread.h"
#include "engine/core/ScopedPause.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/save/SaverThread.h"
#include "sim/source/AudioTones.h"
#include "console/mainform/RecordTab.h"
#include "tests/console/shell/ShellFixture.h"
#include "tests/engine/support/GrabPacedSleeper.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;
using Kind = trv::RecordingUiPrompts::Kind;

// One HDMI card: a small picture, so recordings are quick. 640x480p60 runs
// at 25.175 MHz, a 59.94 Hz source.
constexpr const char* kHdmiBench =
    R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","mode":"640x480p60",
        "inputs":{"hdmi":{},"dvi":{"color":"rgb","depth":10}}}]})";

constexpr const char* kOverwrite =
    "Existing files will be overwriten.\r\nDo you wish to continue? (Click ignore to hide this permanently)";

class RecordTabTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(home_.isValid());
        // "~" of the record folder stays inside the test.
        const char* home = std::getenv("HOME");
        oldHome_ = home ? home : "";
        ::setenv("HOME", home_.path().toLocal8Bit().constData(), 1);
        out_ = home_.path().toStdString() + "/out";
        fs::create_directories(out_);
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        ::setenv("HOME", oldHome_.c_str(), 1);
    }

    template <typename T>
    T* W(const char* name)
    {
        T* w = Main().findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* Button(const char* name) { return W<QPushButton>(name); }
    std::string Errs() { return W<QLabel>("LB_RecordErrs")->text().toStdString(); }

    // Replaces a field's text as typed keys do.
    void Type(const char* name, const std::string& text)
    {
        auto* edit = W<QLineEdit>(name);
        edit->selectAll();
        if (text.empty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, QString::fromStdString(text));
    }
    void Choose(const char* name, int index)
    {
        auto* combo = W<QComboBox>(name);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Opens the bench's HDMI input and waits for its picture.
    void OpenHdmi(int input = 0)
    {
        Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), input);
        ASSERT_TRUE(consoletest::WaitUntil([&] {
            return !Status().Get(trv::CONSOLE_STATE_NO_SIGNAL) && TagOf(W<QComboBox>("CB_SaveFormat")) != 0 &&
                   W<QComboBox>("CB_RecordRateSelect")->count() == 15;
        })) << "no picture";
    }
    void StartBench(const char* bench = kHdmiBench)
    {
        UseBench(bench);
        StartToList();
        OpenHdmi();
    }
    bool WaitAudioGroup()
    {
        return consoletest::WaitUntil([&] { return !W<QWidget>("GBOX_Audio")->isHidden(); });
    }
    // The recording this window started is over and the tab idle again.
    bool WaitRecordEnd()
    {
        return consoletest::WaitUntil([&] {
            return !Core().IsRecording() && !Main().Record().IsRecording() &&
                   !Main().Record().Recording().videoRequested && !Main().Record().Recording().audioRequested;
        });
    }
    // Holds a worker for as long as the test needs: it then waits for its
    // next step without the halt time-out, which counts real time.
    static void Hold(trv::GenericThread& worker)
    {
        trv::GenericThreadTimeouts limits = worker.Timeouts();
        limits.stepWait = testsupport::kSafetyNet;
        worker.SetTimeouts(limits);
        worker.Pause();
    }
    // Stops the recording with the held worker going on only once the
    // engine's stop runs and waits (it serves the GUI meanwhile), so the stop
    // finds the worker's work still to do. A stop that does not wait for it
    // never lets it go: it is resumed after, and the result is false.
    bool StopWithHeldWorker(trv::GenericThread& held, QWidget* button)
    {
        return StopWithHeldWorker(held, [&] { Click(button); });
    }
    bool StopWithHeldWorker(trv::GenericThread& held, const std::function<void()>& stop)
    {
        bool released = false;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (released || !Core().Stopping())
                return;
            held.Resume();
            released = true;
        });
        timer.start();
        stop();
        timer.stop();
        if (!released)
            held.Resume();
        return released;
    }
    int Count(const std::string& text)
    {
        int n = 0;
        for (const auto& p : ui_.boxes.Prompts())
            n += p.text == text ? 1 : 0;
        return n;
    }
    // Starts a limited recording and waits until it ended and said so.
    void RecordToLimit()
    {
        const int before = Count("Record frame limit reached");
        // The end of a recording drops the signal until live capture runs again.
        ASSERT_TRUE(consoletest::WaitUntil([&] { return !Status().Get(trv::CONSOLE_STATE_NO_SIGNAL); }));
        ASSERT_TRUE(Button("BTN_RecStart")->isEnabled()) << Errs();
        Click(Button("BTN_RecStart"));
        ASSERT_TRUE(WaitRecordEnd()) << "the recording never ended";
        ASSERT_TRUE(consoletest::WaitUntil([&] { return Count("Record frame limit reached") > before; }));
    }
    void Record(const char* folder, const char* name, int formatItem, int limit)
    {
        Type("ED_BatchSaveFolder", folder);
        Type("ED_BatchSaveFile", name);
        Choose("CB_SaveFormat", formatItem);
        if (!W<QCheckBox>("CB_FrameLimit")->isChecked())
            Click(W<QCheckBox>("CB_FrameLimit"));
        Type("ED_FrameLimit", std::to_string(limit));
        RecordToLimit();
    }

    // Prompts since the last call, split by kind.
    struct Taken {
        std::vector<std::string> messages, questions, folders;
    };
    Taken Take()
    {
        Taken t;
        for (const auto& p : ui_.takePrompts()) {
            if (p.kind == Kind::Message)
                t.messages.push_back(p.text);
            else if (p.kind == Kind::OpenFolder)
                t.folders.push_back(p.text);
            else
                t.questions.push_back(p.text);
        }
        return t;
    }

    static std::vector<std::string> Files(const std::string& dir)
    {
        std::vector<std::string> names;
        if (fs::is_directory(dir))
            for (const auto& e : fs::directory_iterator(dir))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Joined(const std::string& dir, const std::vector<std::string>& names)
    {
        std::string s;
        for (const std::string& n : names)
            s += " '" + dir + "/" + n + "'";
        return s;
    }
    static int Run(const std::string& command) { return std::system(command.c_str()); }
    // A command's first line of output.
    static std::string Shell(const std::string& command)
    {
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char line[256];
            if (std::fgets(line, sizeof line, p))
                out = line;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    QColor Base(const char* name) { return W<QWidget>(name)->palette().color(QPalette::Base); }
    QColor Valid() { return ToQColor(app_->Forms().preferences->GetValidColor()); }
    QColor Invalid() { return ToQColor(app_->Forms().preferences->GetInvalidColor()); }

    QTemporaryDir home_;
    std::string oldHome_;
    std::string out_;
    // A member, as the workers outlive the test that installs it.
    enginetest::GrabPacedSleeper grabPaced_{time_};
};

TEST_F(RecordTabTest, ValidationShowsTextsHintsAndColours)
{
    trv::console::Autoconfig::WriteProgramInteger("ValidInputColor", 0x00C0FFC0);
    trv::console::Autoconfig::WriteProgramInteger("InvalidInputColor", 0x00C0C0FF);
    StartBench();
    // Colours show only with the preference's visual clues.
    TPreferences* preferences = app_->Forms().preferences;
    preferences->findChild<QCheckBox*>("CB_UseVisualClues")->setChecked(true);
    preferences->CB_UseVisualCluesClick(nullptr);
    ASSERT_NE(Valid(), Invalid());
    auto* label = W<QLabel>("LBL_SaveToFolder");
    auto* folder = W<QLineEdit>("ED_BatchSaveFolder");
    auto* file = W<QLineEdit>("ED_BatchSaveFile");
    EXPECT_EQ(folder->text().toStdString(), "~/MySaves/");
    EXPECT_EQ(file->text().toStdString(), "Frame_#");
    Type("ED_BatchSaveFolder", "~/MySaves/");
    EXPECT_EQ(Errs(), "Invalid save folder: Cannot record.") << "~/MySaves does not exist yet";
    EXPECT_EQ(folder->toolTip().toStdString(), "The folder does not exist");
    consoletest::SaveScreenshot(Main(), "record_invalid");
    fs::create_directories(home_.path().toStdString() + "/MySaves");
    Type("ED_BatchSaveFolder", "~/MySaves/");
    EXPECT_EQ(Errs(), "");
    EXPECT_TRUE(Button("BTN_RecStart")->isEnabled());
    consoletest::SaveScreenshot(Main(), "record_idle");

    fs::create_directories(out_ + "/My#Saves");
    const std::string multi = "Save files to folder: (Multiple record folders mode)";
    const std::string docs = "Please, see documentation about 'Using multiple record folders'.";
    struct FolderCase {
        std::string text;
        bool valid;
        std::string label, hint;
    };
    const FolderCase folders[] = {
        {out_, true, "Save files to folder:", ""},
        {out_ + "/", true, "Save files to folder:", ""},
        {out_ + "/missing", false, "Save files to folder:", "The folder does not exist"},
        {out_ + "/Run#", true, multi, ""},
        {out_ + "/Run#/", true, multi, ""},
        {out_ + "/My#Saves/Run#", false, "Save files to folder:", docs},
        {out_ + "/missing/Run#", false, "Save files to folder:", docs},
        {out_ + "/My#Saves", true, multi, ""},
    };
    for (const FolderCase& f : folders) {
        Type("ED_BatchSaveFolder", f.text);
        EXPECT_EQ(label->text().toStdString(), f.label) << f.text;
        EXPECT_EQ(folder->toolTip().toStdString(), f.hint) << f.text;
        EXPECT_EQ(Base("ED_BatchSaveFolder"), f.valid ? Valid() : Invalid()) << f.text;
        EXPECT_EQ(Errs(), f.valid ? "" : "Invalid save folder: Cannot record.") << f.text;
        EXPECT_EQ(Button("BTN_RecStart")->isEnabled(), f.valid) << f.text;
    }

    Type("ED_BatchSaveFolder", out_);
    const std::string chars = "The filename may not include \\, /, :, *, ?, \", <, >, |";
    struct NameCase {
        std::string name, hint;
    };
    const NameCase names[] = {
        {"Frame_#", ""}, {"#", ""},       {"Frame_", "The filename must include '#' to indicate frame number position"},
        {"F|#", chars},  {"F\"#", chars}, {"a:b#", chars},
    };
    for (const NameCase& n : names) {
        Type("ED_BatchSaveFile", n.name);
        const bool valid = n.hint.empty();
        EXPECT_EQ(file->toolTip().toStdString(), n.hint) << n.name;
        EXPECT_EQ(Base("ED_BatchSaveFile"), valid ? Valid() : Invalid()) << n.name;
        EXPECT_EQ(Errs(), valid ? "" : "Invalid video file-name: Cannot record.") << n.name;
    }
    // Unchecked video: the name field is plain and nothing is left to record.
    Click(W<QCheckBox>("CB_EnableVideo"));
    EXPECT_EQ(Base("ED_BatchSaveFile"), ToQColor(clWindow));
    EXPECT_FALSE(file->isEnabled());
    EXPECT_FALSE(W<QComboBox>("CB_SaveFormat")->isEnabled());
    EXPECT_FALSE(W<QComboBox>("CB_RecordRateSelect")->isEnabled());
    EXPECT_EQ(Errs(), "Nothing to record.");
    EXPECT_FALSE(Button("BTN_RecStart")->isEnabled());
    Click(W<QCheckBox>("CB_EnableVideo"));
    EXPECT_EQ(Base("ED_BatchSaveFile"), Invalid()) << "checked again: validated again";

    // The frame limit takes digits only; a pasted non-number is emptied with an error box.
    Click(W<QCheckBox>("CB_FrameLimit"));
    EXPECT_TRUE(W<QLineEdit>("ED_FrameLimit")->isEnabled());
    Type("ED_FrameLimit", "1x2");
    EXPECT_EQ(W<QLineEdit>("ED_FrameLimit")->text().toStdString(), "12");
    EXPECT_EQ(W<QSpinBox>("UD_FrameLimit")->value(), 12);
    Type("ED_FrameLimit", "99999");
    EXPECT_EQ(W<QSpinBox>("UD_FrameLimit")->value(), 32000);
    Type("ED_FrameLimit", "");
    EXPECT_EQ(W<QSpinBox>("UD_FrameLimit")->value(), 32000) << "an empty text is accepted silently";
    auto* limit = W<QLineEdit>("ED_FrameLimit");
    limit->setText("12 34");
    Main().Record().ED_FrameLimitChange(limit);
    EXPECT_EQ(limit->text().toStdString(), "");
    EXPECT_EQ(Take().messages, std::vector<std::string>{"'12 34' is not a valid integer value"});
    EXPECT_TRUE(Take().messages.empty());
}

TEST_F(RecordTabTest, FormatAndRateListsFollowTheIncomingVideo)
{
    StartBench(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","mode":"640x480p60",
        "inputs":{"hdmi":{"color":"ycbcr422"},"dvi":{"color":"rgb","depth":10}}}]})");
    auto* formats = W<QComboBox>("CB_SaveFormat");
    auto texts = [](QComboBox* combo) {
        std::vector<std::string> out;
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
        return out;
    };
    auto listOf = [](int kind) {
        std::vector<std::string> out;
        for (const auto& item : trv::console::SaveFormatList(kind))
            out.push_back(item.text);
        return out;
    };
    EXPECT_EQ(TagOf(formats), -3);
    EXPECT_EQ(texts(formats), listOf(3));
    EXPECT_EQ(formats->currentIndex(), 0) << "JPG of the design-time list stays JPG";
    // The JPEG of YCbCr frames decodes elsewhere as well.
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    ASSERT_NO_FATAL_FAILURE(Record(out_.c_str(), "Y#", 0, 1));
    const std::vector<std::string> jpg = Files(out_);
    ASSERT_EQ(jpg.size(), 1u);
    EXPECT_TRUE(std::regex_match(jpg[0], std::regex(R"(Y\d+\.jpg)"))) << jpg[0];
    EXPECT_EQ(Run(std::string(RECORD_DJPEG) + " -outfile /dev/null" + Joined(out_, jpg)), 0);
    EXPECT_EQ(Run(std::string(RECORD_PYTHON) + " " + RECORD_ORACLE + " images 640 480" + Joined(out_, jpg)), 0);
    Choose("CB_SaveFormat", 3);  // UYVY

    // 640x480p60 is a 59.94 Hz source.
    const std::vector<std::string> rates = {"(1/1 = 59.9Hz)", "(1/2 = 30.0Hz)", "(1/3 = 20.0Hz)", "(1/4 = 15.0Hz)",
                                            "(1/5 = 12.0Hz)", "(1/6 = 10.0Hz)", "(1/7 = 8.6Hz)",  "(1/8 = 7.5Hz)",
                                            "(1/9 = 6.7Hz)",  "(1/10 = 6.0Hz)", "(1/11 = 5.4Hz)", "(1/12 = 5.0Hz)",
                                            "(1/13 = 4.6Hz)", "(1/14 = 4.3Hz)", "(1/15 = 4.0Hz)"};
    EXPECT_EQ(texts(W<QComboBox>("CB_RecordRateSelect")), rates);
    EXPECT_EQ(W<QComboBox>("CB_RecordRateSelect")->currentIndex(), 0);
    Choose("CB_RecordRateSelect", 2);

    // The deep RGB input: UYVY becomes the 48-bit RAW, the rate item stays.
    CloseDevice();
    OpenHdmi(1);
    ASSERT_GT(Core().Grab()->BitsPerPixel(), 24);
    EXPECT_EQ(TagOf(formats), -2);
    EXPECT_EQ(texts(formats), listOf(2));
    EXPECT_EQ(formats->currentText().toStdString(), "48 bpp, .RAW (RAW Data)");
    EXPECT_EQ(W<QComboBox>("CB_RecordRateSelect")->currentIndex(), 2);
    Take();
}

TEST_F(RecordTabTest, LimitedRecordingsWriteFilesNamedByPrefixAndSuffix)
{
    StartBench();
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);

    // Ten PNG frames: prefix + frame number + suffix, the extension added.
    ASSERT_NO_FATAL_FAILURE(Record(out_.c_str(), "Shot_#_x", 2, 10));
    Taken t = Take();
    EXPECT_EQ(t.messages, std::vector<std::string>{"Record frame limit reached"});
    EXPECT_EQ(t.folders, std::vector<std::string>{out_ + "/"}) << "the folder opens once, after the stop";
    EXPECT_TRUE(t.questions.empty());
    std::vector<std::string> png = Files(out_);
    ASSERT_EQ(png.size(), 10u) << Joined(out_, png);
    std::vector<long> numbers;
    for (const std::string& n : png) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(n, m, std::regex(R"(Shot_(\d+)_x\.png)"))) << n;
        numbers.push_back(std::stol(m[1]));
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "ten different frames";
    EXPECT_EQ(Run(std::string(RECORD_PNGCHECK) + " -q" + Joined(out_, png)), 0);
    EXPECT_EQ(Run(std::string(RECORD_PYTHON) + " " + RECORD_ORACLE + " images 640 480" + Joined(out_, png)), 0);
    EXPECT_FALSE(Button("BTN_RecStop")->isEnabled());
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Button("BTN_RecStart")->isEnabled(); })) << Errs();
    EXPECT_EQ(Errs(), "");

    // A name that already ends in the format's extension gets none added;
    // another extension is kept and the format's appended.
    const std::string jpgDir = out_ + "/jpg", bmpDir = out_ + "/bmp";
    fs::create_directories(jpgDir);
    fs::create_directories(bmpDir);
    ASSERT_NO_FATAL_FAILURE(Record(jpgDir.c_str(), "J#.JPG", 0, 2));
    ASSERT_NO_FATAL_FAILURE(Record(bmpDir.c_str(), "B#.png", 3, 2));
    Take();
    std::vector<std::string> jpg = Files(jpgDir), bmp = Files(bmpDir);
    ASSERT_EQ(jpg.size(), 2u);
    ASSERT_EQ(bmp.size(), 2u);
    for (const std::string& n : jpg) {
        EXPECT_TRUE(std::regex_match(n, std::regex(R"(J\d+\.JPG)"))) << n;
        EXPECT_EQ(Run(std::string(RECORD_DJPEG) + " -outfile /dev/null '" + jpgDir + "/" + n + "'"), 0) << n;
    }
    for (const std::string& n : bmp)
        EXPECT_TRUE(std::regex_match(n, std::regex(R"(B\d+\.png\.bmp)"))) << n;
    EXPECT_EQ(Run(std::string(RECORD_PYTHON) + " " + RECORD_ORACLE + " images 640 480" + Joined(jpgDir, jpg) +
                  Joined(bmpDir, bmp)),
              0);
}

// The on-board frame buffer gauge shows what the grab worker last read of the
// card's frame store. With the save worker held (and the ring's frame budget
// small, so the grab worker waits for it) while the source's time goes on,
// the frames wait in the store and the gauge shows them. Held long enough,
// the store fills and halts; its frames are read out, and the recording ends
// with the store-full reason.
TEST_F(RecordTabTest, TheGaugeShowsTheFrameStoreAndAFullStoreEndsTheRecording)
{
    // 198 slots of 640x480 frames in 256 MB; the last one's index is the
    // capacity.
    StartBench(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","mode":"640x480p60","memory":256,
        "inputs":{"hdmi":{},"dvi":{}}}]})");
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    trv::GrabThread& grab = *Core().Grab();
    trv::GenericThread& saver = *Core().Saver()->Thread();
    grab.SetBudgetCallback([] { return int64_t(16) << 20; });
    Type("ED_BatchSaveFolder", out_);
    Choose("CB_SaveFormat", 0);
    Click(Button("BTN_RecStart"));
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Main().Record().IsRecording(); }));
    ASSERT_EQ(grab.GetBufferCapacity(), 197);

    // Two seconds of frames wait; the grab worker reads the first of them
    // once the save worker goes on, and is held then so the gauge stays.
    saver.Pause();
    time_.advance(std::chrono::milliseconds(2000));
    saver.Resume();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return grab.GetBufferFill() > 60; })) << grab.GetBufferFill();
    {
        trv::ScopedPause hold(*grab.Thread());
        // A full store holds one frame more than the last slot's index.
        const int fill = grab.GetBufferFill();
        ASSERT_TRUE(consoletest::WaitUntil([&] {
            return W<QProgressBar>("CB_BufferState")->value() == std::min(fill, 197);
        })) << W<QProgressBar>("CB_BufferState")->value()
            << " shown of " << fill;
        EXPECT_EQ(W<QProgressBar>("CB_BufferState")->maximum(), 197);
        EXPECT_EQ(W<QLabel>("LB_BufferState")->text().toStdString(), std::to_string(fill * 100 / 197) + "%");
        consoletest::SaveScreenshot(Main(), "record_buffer_fill");
    }

    // Four seconds more than the store's slots take (the engine's paced time
    // may have filled it already).
    saver.Pause();
    time_.advance(std::chrono::milliseconds(4000));
    saver.Resume();
    ASSERT_TRUE(WaitRecordEnd());
    ASSERT_TRUE(
        consoletest::WaitUntil([&] { return Count("Capture stopped because grabber frame buffer was full") == 1; }));
    Taken t = Take();
    EXPECT_EQ(t.messages, std::vector<std::string>{"Capture stopped because grabber frame buffer was full"});
    EXPECT_EQ(t.folders.size(), 1u);
    consoletest::SaveScreenshot(Main(), "record_store_full");
}

// Stop, or closing the device, while a full store is read out: the read-out
// goes on until the store is empty, every frame it held is saved, and the
// store-full reason shows.
TEST_F(RecordTabTest, StopOrCloseDuringTheReadOutOfAFullStoreFinishesItAndSaysSo)
{
    StartBench(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","mode":"640x480p60","memory":256,
        "inputs":{"hdmi":{},"dvi":{}}}]})");
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    trv::GrabThread& grab = *Core().Grab();
    trv::GenericThread& saver = *Core().Saver()->Thread();
    // The ring's frame budget, which the test raises to let the grab worker
    // read on while the save worker is held. The callback owns it: the grab
    // worker asks it until the console stops, after the test.
    constexpr int64_t kBudget = int64_t(16) << 20;
    const auto budget = std::make_shared<std::atomic<int64_t>>(kBudget);
    grab.SetBudgetCallback([budget] { return budget->load(); });
    const std::string kFull = "Capture stopped because grabber frame buffer was full";
    for (const char* button : {"BTN_RecStop", "BTN_Close"}) {
        SCOPED_TRACE(button);
        const std::string folder = out_ + "/" + button;
        fs::create_directories(folder);
        Type("ED_BatchSaveFolder", folder);
        Choose("CB_SaveFormat", 4);  // RAW: quick to write, its size checked below
        const uint64_t before = grab.RecordFramesDelivered();
        const int fullBefore = Count(kFull);
        ASSERT_TRUE(consoletest::WaitUntil([&] { return Button("BTN_RecStart")->isEnabled(); })) << Errs();
        Click(Button("BTN_RecStart"));
        ASSERT_TRUE(consoletest::WaitUntil([&] { return Main().Record().IsRecording(); }));
        // The read-out bit may still tell of the store before the recording
        // (the last read-out, a halted live store) until the recording's own
        // capture has read a frame; the second one is delivered after the
        // bit took the first one's store state.
        ASSERT_TRUE(consoletest::PollUntil([&] { return grab.RecordFramesDelivered() > before + 1; }));

        // Six seconds of frames against 198 slots: the store halts. The save
        // worker stays held until the stop runs, so the read-out cannot end
        // before: the grab worker reads only as many frames as the raised
        // budget takes (it may have spent the old one), the first of them
        // from the halted store.
        Hold(saver);
        time_.advance(std::chrono::milliseconds(6000));
        budget->store(kBudget + (int64_t(8) << 20));
        {
            trv::ScopedPause wake(*grab.Thread());
        }  // leaves its wait for a frame of the old budget
        ASSERT_TRUE(consoletest::WaitUntil(
            [&] { return (grab.Thread()->State() & trv::GRAB_STATE_DRAINING) != 0 && Main().Record().IsRecording(); }));
        ASSERT_GT(grab.GetBufferFill(), 20) << "the read-out has frames left";
        ASSERT_TRUE(StopWithHeldWorker(saver, MainControl<QPushButton>(button)));
        budget->store(kBudget);
        EXPECT_FALSE(Core().IsRecording());
        ASSERT_TRUE(WaitRecordEnd());
        ASSERT_TRUE(consoletest::WaitUntil([&] { return Count(kFull) == fullBefore + 1; }));
        // (Closing the device may tell of the preview too.)
        const std::vector<std::string> messages = Take().messages;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), kFull), 1);
        // Every frame the grab worker delivered is a complete file: the
        // store's 198 and those that left it before it filled.
        const std::vector<std::string> files = Files(folder);
        EXPECT_EQ(files.size(), grab.RecordFramesDelivered() - before);
        EXPECT_GE(files.size(), 198u);
        for (const std::string& name : files)
            EXPECT_EQ(fs::file_size(folder + "/" + name), 12u + 640 * 480 * 3) << name;
    }
}

TEST_F(RecordTabTest, MultipleRecordFoldersCountOnWithinTheRun)
{
    StartBench();
    fs::create_directories(out_ + "/Run1");
    const std::string pattern = out_ + "/Run#";
    ASSERT_NO_FATAL_FAILURE(Record(pattern.c_str(), "F#", 4, 2));
    EXPECT_EQ(W<QLabel>("LBL_SaveToFolder")->text().toStdString(),
              "Save files to folder: (Multiple record folders mode)");
    Taken t = Take();
    EXPECT_TRUE(t.questions.empty()) << "a new folder overwrites nothing";
    EXPECT_EQ(t.folders, std::vector<std::string>{out_ + "/Run2/"});
    EXPECT_EQ(Files(out_ + "/Run2").size(), 2u);
    EXPECT_TRUE(Files(out_ + "/Run1").empty());

    ASSERT_NO_FATAL_FAILURE(Record(pattern.c_str(), "F#", 4, 2));
    t = Take();
    EXPECT_EQ(t.folders, std::vector<std::string>{out_ + "/Run3/"});
    EXPECT_EQ(Files(out_ + "/Run3").size(), 2u);

    // Prefix and suffix around the last "#"; a file in the way is passed over.
    std::ofstream(out_ + "/Take4.d").put('x');
    ASSERT_NO_FATAL_FAILURE(Record((out_ + "/Take#.d").c_str(), "F#", 4, 1));
    EXPECT_EQ(Take().folders, std::vector<std::string>{out_ + "/Take5.d/"});
    EXPECT_EQ(Files(out_ + "/Take5.d").size(), 1u);
}

TEST_F(RecordTabTest, AFolderTheDesktopCannotShowIsNamedInTheStatusBar)
{
    StartBench();
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    ui_.boxes.SetFoldersOpen(false);  // no file manager on this desktop
    ASSERT_NO_FATAL_FAILURE(Record(out_.c_str(), "F#", 4, 1));
    EXPECT_EQ(Take().folders, std::vector<std::string>{out_ + "/"});
    const QString note = QString::fromStdString("Cannot show the folder " + out_ + "/");
    EXPECT_EQ(MainControl<QStatusBar>("STB_MainStatus")->currentMessage(), note);
    EXPECT_EQ(MainControl<QStatusBar>("STB_MainStatus")->toolTip(), note) << "whole, however long the folder";
    consoletest::SaveScreenshot(Main(), "record_folder_not_shown");
    // The note gives way to the panels again.
    MainControl<QStatusBar>("STB_MainStatus")->clearMessage();
    EXPECT_EQ(MainControl<QStatusBar>("STB_MainStatus")->toolTip(), "");
    EXPECT_TRUE(MainControl<QLabel>("STB_MainStatus_Panel1")->isVisible());
}

TEST_F(RecordTabTest, FoldersGoneSinceValidationAreRefusedAtRecord)
{
    StartBench();
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    for (const std::string& text : {out_ + "/gone", out_ + "/gone/Run#"}) {
        fs::create_directories(out_ + "/gone");
        Type("ED_BatchSaveFolder", text);
        ASSERT_TRUE(Button("BTN_RecStart")->isEnabled()) << text;
        fs::remove_all(out_ + "/gone");
        Click(Button("BTN_RecStart"));
        EXPECT_EQ(Take().messages, std::vector<std::string>{"Cannot start record: Target folder does not exist"})
            << text;
        EXPECT_FALSE(Core().IsRecording());
        EXPECT_FALSE(Main().Record().Recording().videoRequested);
        EXPECT_FALSE(fs::exists(out_ + "/gone"));
    }
}

TEST_F(RecordTabTest, OverwriteQuestionAnswersAndIgnoreKeptForLaterRecordings)
{
    StartBench();
    Type("ED_BatchSaveFolder", out_);
    Click(W<QCheckBox>("CB_FrameLimit"));
    Type("ED_FrameLimit", "1");

    ui_.boxes.Script(trv::YesNoIgnore::No);
    Click(Button("BTN_RecStart"));
    Taken t = Take();
    EXPECT_EQ(t.questions, std::vector<std::string>{kOverwrite});
    EXPECT_FALSE(Core().IsRecording());
    EXPECT_TRUE(Files(out_).empty());

    ui_.boxes.Script(trv::YesNoIgnore::Yes);
    ASSERT_NO_FATAL_FAILURE(RecordToLimit());
    t = Take();
    EXPECT_EQ(t.questions, std::vector<std::string>{kOverwrite});
    EXPECT_EQ(Files(out_).size(), 1u);
    EXPECT_EQ(trv::console::Autoconfig::ReadProgramInteger("HideOverwriteRec", 0), 0);

    ui_.boxes.Script(trv::YesNoIgnore::Ignore);
    ASSERT_NO_FATAL_FAILURE(RecordToLimit());
    EXPECT_EQ(Take().questions, std::vector<std::string>{kOverwrite});
    EXPECT_EQ(trv::console::Autoconfig::ReadProgramInteger("HideOverwriteRec", 0), 1);

    for (int run = 0; run < 2; ++run) {
        ASSERT_NO_FATAL_FAILURE(RecordToLimit());
        EXPECT_TRUE(Take().questions.empty()) << "recording " << run << " after Ignore";
    }
}

TEST_F(RecordTabTest, AudioOnlyRecordingWritesAWavFile)
{
    StartBench();
    ASSERT_TRUE(WaitAudioGroup()) << "the audio source never opened";
    EXPECT_TRUE(W<QCheckBox>("CB_EnableAudio")->isEnabled());
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    Type("ED_BatchSaveFolder", out_);
    Type("ED_BatchSaveFile", "NoHash");
    Click(W<QCheckBox>("CB_EnableVideo"));
    Click(W<QCheckBox>("CB_EnableAudio"));
    EXPECT_TRUE(W<QLineEdit>("ED_AudioFile")->isEnabled());
    EXPECT_EQ(Base("ED_AudioFile"), Valid());

    // Without video the video name is not needed ...
    EXPECT_TRUE(Button("BTN_RecStart")->isEnabled()) << Errs();
    // ... but is named before the audio reasons when Record is off for another.
    Type("ED_AudioFile", "a:b");
    EXPECT_EQ(W<QLineEdit>("ED_AudioFile")->toolTip().toStdString(),
              "The filename may not include \\, /, :, *, ?, \", <, >, |");
    EXPECT_EQ(Base("ED_AudioFile"), Invalid());
    EXPECT_EQ(Errs(), "Invalid video file-name: Cannot record.");
    Click(W<QCheckBox>("CB_EnableVideo"));
    Type("ED_BatchSaveFile", "Frame_#");
    Click(W<QCheckBox>("CB_EnableVideo"));
    EXPECT_EQ(Errs(), "Invalid audio file-name: Cannot record.");
    Type("ED_AudioFile", "Tone");

    Click(Button("BTN_RecStart"));
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Main().Record().IsRecording(); }));
    EXPECT_TRUE(Status().Get(trv::CONSOLE_STATE_RECORDING));
    EXPECT_FALSE(W<QCheckBox>("CB_EnableAudio")->isEnabled());
    EXPECT_FALSE(Button("BTN_Single")->isEnabled());
    // The audio saver is held now: the blocks read from here on wait for it,
    // and the recording may say it is over only once it has written them
    // and closed the file.
    trv::GenericThread& saver = *Core().AudioSaver()->Thread();
    Hold(saver);
    // The card's blocks carry all eight channels, one 32-bit word a sample:
    // one block is 4096 sample frames, 85 ms at 48 kHz. The counter starts
    // at 0 with the recording's capture; two blocks make more than 0.1 s.
    trv::AudioGrabThread* audio = Core().AudioGrab();
    const int64_t block = static_cast<int64_t>(sim::AudioBlockBytes(0xFF));
    const int64_t atHold = audio->BytesCaptured();
    ASSERT_TRUE(
        consoletest::PollUntil([&] { return audio->Capturing() && audio->BytesCaptured() >= atHold + 2 * block; }));
    ASSERT_TRUE(Button("BTN_RecStop")->isEnabled());
    const bool stopWaited = StopWithHeldWorker(saver, Button("BTN_RecStop"));
    // Over, and the folder holds the finished file at once.
    const bool over = !Core().IsRecording() && !Main().Record().IsRecording();
    const std::vector<std::string> files = Files(out_);
    const std::string wav = out_ + "/Tone.wav";
    const std::vector<char> header = [&] {
        std::vector<char> head(68);
        std::ifstream in(wav, std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        return head;
    }();
    EXPECT_TRUE(stopWaited) << "the recording was over before the audio saver had its blocks";
    EXPECT_TRUE(over);
    EXPECT_EQ(files, std::vector<std::string>{"Tone.wav"});
    ASSERT_TRUE(WaitRecordEnd());
    EXPECT_EQ(Take().folders, std::vector<std::string>{out_ + "/"});
    // The data chunk's size is the file's: the header is final.
    ASSERT_EQ(header.size(), 68u) << "no header";
    const auto le32 = [&](std::size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(header[at + static_cast<std::size_t>(i)]);
        return static_cast<uintmax_t>(v);
    };
    EXPECT_EQ(le32(64), fs::file_size(wav) - 68);
    EXPECT_EQ(le32(4), fs::file_size(wav) - 8);
    EXPECT_EQ(Shell("soxi -r '" + wav + "'"), "48000");
    EXPECT_EQ(Shell("soxi -t '" + wav + "'"), "wav");
    EXPECT_EQ(Shell("soxi -c '" + wav + "'"), "8");
    // Every block read for the recording is in the file, nothing more.
    const int64_t captured = audio->BytesCaptured();
    EXPECT_EQ(captured % block, 0);
    EXPECT_EQ(Shell("soxi -s '" + wav + "'"), std::to_string(captured / block * sim::kAudioBlockSamples));
    EXPECT_GT(std::stod(Shell("soxi -D '" + wav + "'")), 0.1) << "at least the two blocks waited for";
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_RECORDING));
}

TEST_F(RecordTabTest, AnAudioFileFailureEndsTheWholeRecordingWithItsReason)
{
    StartBench();
    ASSERT_TRUE(WaitAudioGroup());
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    Type("ED_BatchSaveFolder", out_);
    Click(W<QCheckBox>("CB_EnableAudio"));
    // The card's store must not fill and end the recording for its own
    // reason first: the model's time moves with the grab worker's waits
    // alone, and the worker is held from the first file on until the stop
    // needs it.
    trv::ScopedTime paced(&grabPaced_, &time_);
    Click(Button("BTN_RecStart"));
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Main().Record().IsRecording(); }));
    EXPECT_FALSE(Button("BTN_Single")->isEnabled());
    EXPECT_FALSE(app_->Forms().video->findChild<QPushButton*>("BTN_Single")->isEnabled());
    EXPECT_FALSE(Main().TC_TabsChanging()) << "tabs locked";
    consoletest::SaveScreenshot(Main(), "record_active");

    // The audio file cannot be written: the audio worker drops its capture
    // bits, and the whole recording ends as a failed frame write ends it,
    // with the worker's reason.
    ASSERT_TRUE(consoletest::PollUntil([&] { return !Files(out_).empty(); })) << "no video recorded";
    trv::GenericThread& grab = *Core().Grab()->Thread();
    Hold(grab);
    const std::string reason = "Record stopped because the audio file '" + out_ + "/Audio.wav' could not be written";
    bool ended = false;
    StopWithHeldWorker(grab, [&] {
        Core().AudioGrab()->RecordingFailed(reason);
        ended = WaitRecordEnd();
    });
    ASSERT_TRUE(ended);
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Count(reason) == 1; }));
    Taken t = Take();
    EXPECT_EQ(t.messages, std::vector<std::string>{reason});
    EXPECT_EQ(t.folders.size(), 1u);
    EXPECT_FALSE(Core().IsRecording());
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_RECORDING));
    EXPECT_TRUE(Button("BTN_RecStart")->isEnabled()) << W<QLabel>("LB_RecordErrs")->text().toStdString();
    EXPECT_FALSE(Button("BTN_RecStop")->isEnabled());
}

// Audio-only recordings whose file the system refuses: the message names the
// file and the system's reason, and engine and tab are idle again.
TEST_F(RecordTabTest, AnAudioFileTheSystemRefusesEndsTheRecordingWithItsReason)
{
    StartBench();
    ASSERT_TRUE(WaitAudioGroup());
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    Click(W<QCheckBox>("CB_EnableVideo"));
    Click(W<QCheckBox>("CB_EnableAudio"));
    // A folder that fills up: a tmpfs of 64 KiB, less than one card block
    // of audio, mounted by the test.
    const std::string full = out_ + "/full";
    fs::create_directories(full);
    const bool mounted = ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") == 0;
    const std::string mountError = std::strerror(errno);
    struct Case {
        std::string folder, name, message;
    };
    std::vector<Case> cases = {
        {out_, std::string(260, 'n'),
         "Record stopped because the audio file '" + out_ + "/" + std::string(260, 'n') +
             ".wav' could not be created (File name too long)"},
    };
    if (mounted)
        cases.push_back({full, "Tone",
                         "Record stopped because the audio file '" + full +
                             "/Tone.wav' could not be written (No space left on device)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Type("ED_BatchSaveFolder", c.folder);
        Type("ED_AudioFile", c.name);
        ASSERT_TRUE(consoletest::WaitUntil([&] { return Button("BTN_RecStart")->isEnabled(); })) << Errs();
        Click(Button("BTN_RecStart"));
        ASSERT_TRUE(consoletest::WaitUntil([&] { return Count(c.message) == 1; })) << "no message";
        ASSERT_TRUE(WaitRecordEnd());
        EXPECT_FALSE(Core().IsRecording());
        EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_RECORDING));
        EXPECT_FALSE(Button("BTN_RecStop")->isEnabled());
        Taken t = Take();
        EXPECT_EQ(t.messages, std::vector<std::string>{c.message});
    }
    if (mounted) {
        ::umount2(full.c_str(), MNT_DETACH);
    } else {
        GTEST_SKIP() << "the full folder was not tried: cannot mount a tmpfs (" << mountError << ")";
    }
}

TEST_F(RecordTabTest, AnAudioReportWithoutCaptureStopsAVideoOnlyRecording)
{
    StartBench();
    trv::console::Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    Type("ED_BatchSaveFolder", out_);
    // The card's store must not fill and end the recording for its own
    // reason first: the model's time moves with the grab worker's waits
    // alone, and the worker is held from the start of the recording until
    // the stop needs it.
    trv::ScopedTime paced(&grabPaced_, &time_);
    trv::GenericThread& grab = *Core().Grab()->Thread();
    Click(Button("BTN_RecStart"));
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Main().Record().IsRecording(); }));
    Hold(grab);
    // What the audio worker reports when its source fails to open.
    StopWithHeldWorker(grab, [&] {
        RecordTab::OnAudioStatusChanged(&Main().Record(), "AudioGrab",
                                        trv::GRAB_STATE_LIVE | trv::GRAB_STATE_SOURCE_OPEN, 0);
    });
    ASSERT_TRUE(WaitRecordEnd());
    ASSERT_TRUE(consoletest::WaitUntil([&] {
        for (const auto& p : ui_.boxes.Prompts())
            if (p.text == "Capture stopped because audio capture has failed")
                return true;
        return false;
    }));
    Taken t = Take();
    EXPECT_EQ(t.messages, std::vector<std::string>{"Capture stopped because audio capture has failed"});
    EXPECT_EQ(t.folders.size(), 1u);
    EXPECT_TRUE(W<QWidget>("GBOX_Audio")->isHidden());
    EXPECT_FALSE(W<QCheckBox>("CB_EnableAudio")->isEnabled());
}

TEST_F(RecordTabTest, SnapshotFollowsTheSignalAndTakesAFrame)
{
    UseBench(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","mode":"640x480p60",
        "inputs":{"hdmi":{"faults":[{"kind":"noSignal","at":600000,"for":0}]}}}]})");
    StartToList();
    OpenHdmi();
    auto* own = Button("BTN_Single");
    auto* preview = app_->Forms().video->findChild<QPushButton*>("BTN_Single");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(own->isEnabled());
    EXPECT_TRUE(preview->isEnabled());
    const int before = Core().GetSnapshotCount();
    Click(own);
    ASSERT_TRUE(consoletest::PollUntil([&] { return Core().GetSnapshotCount() == before + 1; }));

    ASSERT_NO_FATAL_FAILURE(AdvanceModelTo(600000));
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Status().Get(trv::CONSOLE_STATE_NO_SIGNAL); }));
    EXPECT_FALSE(own->isEnabled());
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_FALSE(Button("BTN_RecStart")->isEnabled());
    EXPECT_EQ(Errs(), "No Signal: Cannot record.");
    Take();
}

}  // namespace

namespace {

TEST_F(RecordTabTest, TaggedFieldsComeBackInTheNextRun)
{
    StartBench();
    const std::string folder = out_ + "/Run#";
    Type("ED_BatchSaveFolder", folder);
    Type("ED_BatchSaveFile", "Kept_#");
    Click(W<QCheckBox>("CB_FrameLimit"));
    Type("ED_FrameLimit", "25");
    Choose("CB_SaveFormat", 2);
    Choose("CB_RecordRateSelect", 3);
    StopConsole();

    StartToList();
    EXPECT_EQ(W<QLineEdit>("ED_BatchSaveFolder")->text().toStdString(), folder);
    EXPECT_EQ(W<QLineEdit>("ED_BatchSaveFile")->text().toStdString(), "Kept_#");
    EXPECT_TRUE(W<QCheckBox>("CB_FrameLimit")->isChecked());
    EXPECT_FALSE(W<QLineEdit>("ED_FrameLimit")->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_EQ(W<QSpinBox>("UD_FrameLimit")->value(), 25) << "restored through the change handler";
    EXPECT_EQ(W<QLabel>("LBL_SaveToFolder")->text().toStdString(),
              "Save files to folder: (Multiple record folders mode)");
    OpenHdmi();
    EXPECT_EQ(W<QComboBox>("CB_SaveFormat")->currentIndex(), 0) << "the format is not kept";
    EXPECT_EQ(W<QComboBox>("CB_RecordRateSelect")->currentIndex(), 0) << "the rate is not kept";
    Take();
}

}  // namespace
