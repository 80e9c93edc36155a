// The compare results dialog: sections enabled by the compare modes, the
// counter texts, the results file and the close rule.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "console/compareresults/CompareErrorsForm.h"
#include "console/forms/Prompts.h"
#include "console/settings/Autoconfig.h"
#include "sim/timing/VideoMode.h"
#include "sim/video/FrameCrc.h"
#include "sim/video/LinkSource.h"
#include "tests/console/linkstatus/LinkBenchFixture.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/console/support/ScriptedPrompts.h"
#include "trvapi32_props.h"

namespace {

using namespace trv::console;
using Answer = trv::RecordingUiPrompts::FileAnswer;

struct Counters final : CompareResultsSource {
    CompareSnapshot snapshot;
    CompareSnapshot ReadCompareResults() const override { return snapshot; }
};

CompareSnapshot Sample()
{
    CompareSnapshot s;
    s.selectedDeviceType = DEVICE_TYPE_HDMI_DVI;
    s.crc = {3, 0, 1500000, 1500003, 2000000000};
    s.pixel.framesFailedRed = 12;
    s.pixel.framesFailedBlue = 1;
    s.pixel.pixelsFailedRed = 4000000000000ull;
    s.pixel.pixelsFailedBlue = 999999;
    s.pixel.failingBitsRed = 0x3F0;
    s.pixel.failingBitsBlue = 0x001;
    s.pixel.framesFailedTotal = 13;
    s.pixel.framesCheckedTotal = 250;
    return s;
}

std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

class CompareErrorsForm : public ::testing::Test {
protected:
    void SetUp() override { engine.snapshot = Sample(); }
    void TearDown() override { prompts.expectSettled(); }

    QString Text(const char* label) const { return form.findChild<QLabel*>(label)->text(); }
    bool Enabled(const char* label) const { return form.findChild<QLabel*>(label)->isEnabled(); }
    // Every caption and value label of a group box.
    static QList<QLabel*> Labels(QGroupBox* box) { return box->findChildren<QLabel*>(); }

    // Saves through the dialog to path; the save chooser's request.
    trv::FileRequest Save(const QString& path)
    {
        prompts.boxes.Script(Answer{trv::FileChoice{path.toStdString(), 1}});
        QTest::mouseClick(form.BTN_SaveCounters, Qt::LeftButton);
        std::vector<consoletest::ScriptedPrompts::Prompt> asked = prompts.takePrompts();
        EXPECT_FALSE(asked.empty());
        const trv::FileRequest request = asked.empty() ? trv::FileRequest{} : asked.front().file;
        std::vector<std::string> boxes;
        for (size_t i = 1; i < asked.size(); ++i)
            boxes.push_back(asked[i].text);
        lastBoxes = boxes;
        return request;
    }

    consoletest::ScriptedPrompts prompts;
    ScopedPrompts scope{&prompts};
    Counters engine;
    TCompareErrors form{engine};
    std::vector<std::string> lastBoxes;
    QTemporaryDir dir;
};

const char* const kCrcLabels[] = {"LB_CRC_FailR", "LB_CRC_FailG", "LB_CRC_FailB", "LB_CRC_FailTotal", "LB_CRC_Total"};
const char* const kPixelLabels[] = {"LB_PIXC_FailR_Frames",     "LB_PIXC_FailG_Frames",    "LB_PIXC_FailB_Frames",
                                    "LB_PIXC_FailTotal_Frames", "LB_PIXC_Total_Frames",    "LB_PIXC_FailPixR_Frames",
                                    "LB_PIXC_FailPixG_Frames",  "LB_PIXC_FailPixB_Frames", "LB_PIXC_FailBitsR_Frames",
                                    "LB_PIXC_FailBitsG_Frames", "LB_PIXC_FailBitsB_Frames"};

}  // namespace

TEST_F(CompareErrorsForm, StartsWithEverySectionDisabled)
{
    EXPECT_EQ(form.windowTitle(), "Frame compare errors");
    EXPECT_EQ(form.GB_CRC->title(), " Frame compare results (On-board CRC) ");
    EXPECT_EQ(form.GB_PixelCompare->title(), " Pixel Compare results ");
    for (QGroupBox* box : {form.GB_CRC, form.GB_PixelCompare})
        for (QLabel* label : Labels(box))
            EXPECT_FALSE(label->isEnabled()) << label->text().toStdString();
    EXPECT_EQ(Labels(form.GB_CRC).size(), 11);
    EXPECT_EQ(Labels(form.GB_PixelCompare).size(), 19);
}

TEST_F(CompareErrorsForm, RefreshShowsTheSectionsTheModesUse)
{
    struct Case {
        std::optional<int> device;
        bool reference, previous, pixel;
        bool crcShown, pixelShown;
    };
    const Case cases[] = {
        {std::nullopt, false, false, false, true, false},
        {CARD_TYPE_LVDS_ARRAY4, true, false, false, false, false},
        {CARD_TYPE_LVDS_ARRAY4, false, true, true, true, true},
        {DEVICE_TYPE_HDMI_DVI, true, false, true, true, true},
        {DEVICE_TYPE_HDMI_DVI, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.device.value_or(-1)) + " " + std::to_string(c.reference) +
                     std::to_string(c.previous) + std::to_string(c.pixel));
        engine.snapshot.selectedDeviceType = c.device;
        form.SetCompareToReference(c.reference);
        form.SetCompareToPrevious(c.previous);
        form.SetPixelCompare(c.pixel);
        form.Refresh();
        for (QLabel* label : Labels(form.GB_CRC))
            EXPECT_EQ(label->isEnabled(), c.crcShown);
        for (QLabel* label : Labels(form.GB_PixelCompare))
            EXPECT_EQ(label->isEnabled(), c.pixelShown);
        if (c.crcShown) {
            EXPECT_EQ(Text("LB_CRC_FailR"), "3");
            EXPECT_EQ(Text("LB_CRC_FailB"), "1500 k");
            EXPECT_EQ(Text("LB_CRC_Total"), "2000 M");
        } else {
            for (const char* label : kCrcLabels)
                EXPECT_EQ(Text(label), "--") << label;
        }
        if (c.pixelShown) {
            EXPECT_EQ(Text("LB_PIXC_FailR_Frames"), "12");
            EXPECT_EQ(Text("LB_PIXC_FailPixR_Frames"), "4000 B");
            EXPECT_EQ(Text("LB_PIXC_FailPixB_Frames"), "999999");
            EXPECT_EQ(Text("LB_PIXC_FailBitsR_Frames"), "001111110000");
            EXPECT_EQ(Text("LB_PIXC_FailBitsG_Frames"), "000000000000");
            EXPECT_EQ(Text("LB_PIXC_Total_Frames"), "250");
        } else {
            for (const char* label : kPixelLabels)
                EXPECT_EQ(Text(label), "--") << label;
        }
    }
}

TEST_F(CompareErrorsForm, ACardWithoutTheCrcUnitKeepsTheCrcSectionOffAndSaysWhy)
{
    form.SetCompareToPrevious(true);
    form.SetPixelCompare(true);
    engine.snapshot.crcUnitSilent = true;
    form.Refresh();
    for (QLabel* label : Labels(form.GB_CRC)) {
        EXPECT_FALSE(label->isEnabled());
        EXPECT_EQ(label->toolTip(), "The card counted no frame: it has no on-board CRC compare unit");
    }
    EXPECT_EQ(form.GB_CRC->toolTip(), "The card counted no frame: it has no on-board CRC compare unit");
    for (const char* label : kCrcLabels)
        EXPECT_EQ(Text(label), "--") << label;
    EXPECT_EQ(Text("LB_PIXC_Total_Frames"), "250") << "the pixel compare goes on";
    const QString path = dir.filePath("results.CSV");
    Save(path);
    EXPECT_EQ(ReadFile(path), CompareResultsCsv({false, true}, engine.snapshot)) << "no counts of a missing unit";

    // A card with the unit, in the next compare.
    engine.snapshot.crcUnitSilent = false;
    form.Refresh();
    EXPECT_TRUE(Enabled("LB_CRC_Total"));
    EXPECT_EQ(Text("LB_CRC_Total"), "2000 M");
    EXPECT_EQ(form.GB_CRC->toolTip(), "");
}

TEST_F(CompareErrorsForm, SaveWritesTheShownSectionsAndRemembersTheFolder)
{
    Autoconfig::WriteProgramString("LastCompareResultDir", "");
    form.SetPixelCompare(true);
    form.Refresh();  // pixel section only: no device type 6 reference compare
    const QString path = dir.filePath("results.CSV");
    WriteFile(path, "old contents that are longer than nothing at all");

    trv::FileRequest request = Save(path);
    EXPECT_EQ(request.title, "Save as Comma Separated Values");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, "Comma Separated Values");
    EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"*.CSV"});
    EXPECT_EQ(request.defaultExtension, "CSV");
    EXPECT_TRUE(lastBoxes.empty());
    const std::string csv = ReadFile(path);
    EXPECT_EQ(csv, CompareResultsCsv({false, true}, engine.snapshot));
    EXPECT_EQ(csv.substr(0, 6), ",,,,\r\n");

    // The next save starts in the folder of the last one.
    request = Save(dir.filePath("again.CSV"));
    EXPECT_EQ(QDir(QString::fromStdString(request.folder)), QDir(dir.path()));
    EXPECT_EQ(Autoconfig::ReadProgramString("LastCompareResultDir", ""), QDir(dir.path()).absolutePath().toStdString());

    // Neither section shown: an empty file.
    engine.snapshot.selectedDeviceType = DEVICE_TYPE_DP;
    form.SetPixelCompare(false);
    form.Refresh();
    Save(path);
    EXPECT_EQ(ReadFile(path), "");

    // A cancelled chooser writes nothing.
    WriteFile(path, "kept");
    prompts.boxes.Script(Answer{std::nullopt});
    form.BTN_SaveCountersClick(nullptr);
    prompts.takePrompts();
    EXPECT_EQ(ReadFile(path), "kept");
}

TEST_F(CompareErrorsForm, FirstSaveStartsInTheHomeFolder)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "Marovek", "TRV_Console");
    store.remove(QString(kProgramSection) + "/LastCompareResultDir");
    store.sync();
    const trv::FileRequest request = Save(dir.filePath("first.CSV"));
    EXPECT_EQ(request.folder, QDir::homePath().toStdString());
}

TEST_F(CompareErrorsForm, FailedSaveShowsABoxAndKeepsTheOldFile)
{
    form.SetCompareToPrevious(true);
    form.Refresh();

    // A folder where the file should go: the new file cannot take its place.
    const QString folder = dir.filePath("taken.CSV");
    ASSERT_TRUE(QDir().mkpath(folder));
    Save(folder);
    EXPECT_EQ(lastBoxes, std::vector<std::string>{"Failed to create file"});
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A write that fails part way (the file size limit): the old file stays.
    const QString path = dir.filePath("old.CSV");
    WriteFile(path, "old");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Save(path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(lastBoxes, std::vector<std::string>{"Failed to create file"});
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.CSV"});
}

TEST_F(CompareErrorsForm, ClosesOnlyWhileSaveIsEnabled)
{
    form.show();
    form.BTN_SaveCounters->setEnabled(false);  // a compare runs
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());

    form.BTN_SaveCounters->setEnabled(true);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CompareErrorsForm, PlacementIsKept)
{
    form.show();
    form.move(150, 110);
    form.hide();
    Counters other;
    TCompareErrors again(other);
    again.show();
    EXPECT_EQ(again.pos(), QPoint(150, 110));
}

namespace {

// The on-board counters of a model card comparing its moving picture with
// fixed targets.
class ModelCounters : public linkbench::LinkBench {
protected:
    CrcCompareCounters Count()
    {
        StartOnManualTime(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101", "crcCompare": true,
                  "inputs": {"hdmi": {"mode": "1280x720p60"}}}]})");
        void* video = Open(CardOfType(DEVICE_TYPE_HDMI_DVI), INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO);
        EXPECT_TRUE(video);
        const int targetR = 0x1234;
        EXPECT_EQ(TRVAPI_Property_Set(video, PROP_CRC_TARGET_R, 4, &targetR), 0);
        EXPECT_EQ(TRVAPI_Property_Set(video, PROP_CRC_ARM, 0, nullptr), 0);
        EXPECT_EQ(TRVAPI_Property_Commit(video, PROP_GROUP_CRC), 0);
        manual_.advance(std::chrono::seconds(2));
        EXPECT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_CRC), 0);
        CrcCompareCounters c;
        TRVAPI_Property_Get(video, PROP_CRC_ERRORS_R, 4, &c.failedRed);
        TRVAPI_Property_Get(video, PROP_CRC_ERRORS_G, 4, &c.failedGreen);
        TRVAPI_Property_Get(video, PROP_CRC_ERRORS_B, 4, &c.failedBlue);
        TRVAPI_Property_Get(video, PROP_CRC_ERRORS_TOTAL, 4, &c.failedTotal);
        TRVAPI_Property_Get(video, PROP_CRC_FRAME_COUNT, 4, &c.checkedTotal);
        return c;
    }
};

}  // namespace

TEST_F(ModelCounters, DialogShowsACardsCounters)
{
    consoletest::ScriptedPrompts prompts;
    ScopedPrompts scope{&prompts};
    Counters engine;
    engine.snapshot = Sample();
    engine.snapshot.crc = Count();
    ASSERT_GT(engine.snapshot.crc.checkedTotal, 100);
    TCompareErrors form(engine);
    form.SetCompareToReference(true);
    form.SetPixelCompare(true);
    form.show();
    form.Refresh();
    EXPECT_EQ(form.LB_CRC_FailR->text(), QString::number(engine.snapshot.crc.failedRed));
    EXPECT_EQ(form.LB_CRC_FailG->text(), QString::number(engine.snapshot.crc.failedGreen));
    EXPECT_EQ(form.LB_CRC_Total->text(), QString::number(engine.snapshot.crc.checkedTotal));
    QCoreApplication::processEvents();  // the layout follows the new texts
    consoletest::SaveScreenshot(form, "compareresults");
    prompts.expectSettled();
}
