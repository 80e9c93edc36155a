// The frame-compare tab in the whole console on model benches: the masks and
// their key filter, the reference list fed by Browse and the preview window,
// the four-card rule, and a compare started and stopped with the results
// window beside it.
#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>

#include "console/compareresults/CompareErrorsForm.h"
#include "console/forms/ClassColors.h"
#include "console/preferences/TPreferences.h"
#include "sim/core/CrcBlock.h"
#include "sim/core/SimCard.h"
#include "console/mainform/CompareTab.h"
#include "tests/console/shell/ShellFixture.h"

namespace {

using namespace shelltest;
using trv::RecordingUiPrompts;

constexpr const char* kHdmiBench = R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101", "mode": "640x480p60"}]})";
// Twelve bits per colour, so the card keeps every bit of a mask.
constexpr const char* kDeepHdmiBench = R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101", "mode": "640x480p60",
    "inputs": {"hdmi": {"depth": 12}}}]})";
constexpr const char* kFourCardBench = R"({"cards": [
    {"model": "lvds", "serial": "L001M0301", "array": "A", "mode": "640x480p60"},
    {"model": "lvds", "serial": "L001S0302", "array": "A"},
    {"model": "lvds", "serial": "L001S0303", "array": "A"},
    {"model": "lvds", "serial": "L001S0304", "array": "A"}]})";
// Visual clues on, with colours of their own, so valid and invalid differ.
constexpr const char* kColoursIni =
    "[Preferences]\nCB_UseVisualClues_Checked=1\n"
    "[_ProgramConfig_]\nValidInputColor=12648384\nInvalidInputColor=8421631\n";
constexpr TColor kValid = 12648384;
constexpr TColor kInvalid = 8421631;

constexpr const char* kNoReference = "No reference frame selected: Cannot start compare.";

class CompareTabTest : public ShellFixture {
protected:
    template <typename T>
    T* Control(const char* name)
    {
        T* c = Main().findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QLineEdit* Mask(int i) { return Control<QLineEdit>(i == 0 ? "ED_RMask" : i == 1 ? "ED_GMask" : "ED_BMask"); }
    QComboBox* References() { return Control<QComboBox>("CB_ReferenceSource"); }
    QPushButton* StartButton() { return Control<QPushButton>("BTN_StartFrameCompare"); }
    QPushButton* StopButton() { return Control<QPushButton>("BTN_StopFrameCompare"); }
    std::string Errs() { return Control<QLabel>("LB_CmpErrs")->text().toStdString(); }
    static QColor Background(QWidget* w) { return w->palette().color(QPalette::Base); }

    // Opens the first device of that type and shows the tab once the input has a signal.
    void OpenCompareTab(int deviceType)
    {
        StartToList();
        ASSERT_NO_FATAL_FAILURE(Open(DeviceOfType(deviceType), 0));
        QTabBar* tabs = MainControl<TTabControl>("TC_Tabs")->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_TRUE(MainControl<QWidget>("PNL_FrameCompare")->isVisible());
        ASSERT_TRUE(consoletest::WaitUntil([&] { return !Status().Get(trv::CONSOLE_STATE_NO_SIGNAL); }))
            << StatusLong();
    }
    // The user picks an item of a drop-down list.
    static void Choose(QComboBox* box, int item)
    {
        box->setCurrentIndex(item);
        emit box->activated(item);
    }
    static void Type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    static void Paste(QLineEdit* field, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    // A reference image of that size, written by Qt's own PNG writer.
    std::string WriteReference(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(QColor(40, 90, 200));
        const QString path = dir_.filePath("reference.png");
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }
    // Picks the file in the "Open Reference" dialog; the boxes shown after
    // it go to boxes, or there must be none.
    void Browse(const std::string& path, std::vector<std::string>* boxes = nullptr)
    {
        ui_.boxes.Script(RecordingUiPrompts::FileAnswer{trv::FileChoice{path, 3}});
        Click(Control<QPushButton>("BTN_BrowserReference"));
        std::vector<RecordingUiPrompts::Prompt> prompts = ui_.takePrompts();
        ASSERT_FALSE(prompts.empty());
        if (boxes) {
            for (size_t i = 1; i < prompts.size(); ++i)
                boxes->push_back(prompts[i].text);
        } else {
            EXPECT_EQ(prompts.size(), 1u) << prompts.back().text;
        }
        const trv::FileRequest& request = prompts[0].file;
        EXPECT_EQ(prompts[0].kind, RecordingUiPrompts::Kind::OpenFile);
        EXPECT_EQ(request.title, "Open Reference");
        std::vector<std::string> patterns;
        for (const trv::FileFilter& f : request.filters)
            patterns.insert(patterns.end(), f.patterns.begin(), f.patterns.end());
        EXPECT_EQ(patterns, (std::vector<std::string>{"*.JPG", "*.PPM", "*.PNG", "*.BMP", "*.RAW", "*.ASC"}));
    }
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }

    QTemporaryDir dir_;
};

TEST_F(CompareTabTest, MasksFollowThePresetsTheKeyFilterAndTheLengthRule)
{
    UseBench(kHdmiBench);
    WriteIni(kColoursIni);
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    QComboBox* preset = Control<QComboBox>("CB_ColorMask");

    // Design state: compare to a reference, none chosen yet.
    EXPECT_TRUE(Control<QRadioButton>("RB_CompareReference")->isChecked());
    EXPECT_EQ(preset->currentIndex(), 1);
    EXPECT_FALSE(StartButton()->isEnabled());
    EXPECT_FALSE(StopButton()->isEnabled());
    EXPECT_EQ(Errs(), kNoReference);
    ASSERT_EQ(app_->Forms().preferences->GetInvalidColor(), kInvalid);
    EXPECT_EQ(Background(References()), ToQColor(kInvalid));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Mask(i)->text(), "111111110000");
        EXPECT_FALSE(Mask(i)->isEnabled());
    }
    consoletest::SaveScreenshot(Main(), "compare_invalid");

    Choose(preset, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Mask(i)->text(), "111111111111");
    Choose(preset, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Mask(i)->text(), "111111111111") << "custom keeps the texts";
        EXPECT_TRUE(Mask(i)->isEnabled());
    }
    EXPECT_TRUE(Control<QLabel>("LB_RMask")->isEnabled());

    Click(Control<QRadioButton>("RB_ComparePrevious"));
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), "");
    for (const char* off :
         {"CB_ReferenceSource", "BTN_BrowserReference", "CB_PixelAnalysis", "CB_SnapErrors", "CB_HighlightErrors"})
        EXPECT_FALSE(Control<QWidget>(off)->isEnabled()) << off;
    consoletest::SaveScreenshot(Main(), "compare_idle");

    // The open list shows the plain window colour, and its state again when closed.
    References()->setEnabled(true);
    References()->showPopup();
    EXPECT_EQ(Background(References()), ToQColor(clWindow));
    References()->hidePopup();
    EXPECT_EQ(Background(References()), ToQColor(kInvalid));
    EXPECT_FALSE(References()->isEnabled()) << "closing the list ran the rules again";

    // A typed "2" is dropped, backspace works, and an 11-digit red mask names red.
    QLineEdit* red = Mask(0);
    red->setFocus();
    red->end(false);
    QTest::keyClick(red, Qt::Key_2);
    EXPECT_EQ(red->text(), "111111111111");
    QTest::keyClick(red, Qt::Key_Backspace);
    EXPECT_EQ(red->text(), "11111111111");
    EXPECT_FALSE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), "Red bit-mask value is invalid: Cannot start compare.");
    EXPECT_EQ(Background(red), ToQColor(kInvalid));
    EXPECT_EQ(red->toolTip(), "This field must always contain 12 binary digits");
    QTest::keyClick(red, Qt::Key_0);
    EXPECT_EQ(red->text(), "111111111110");
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_EQ(Background(red), ToQColor(kValid));
    EXPECT_EQ(red->toolTip(), "");

    // Pasted text passes the key filter: twelve characters with blanks in
    // them, or fourteen, are no mask.
    for (const char* pasted : {"1111 1111 00", "1111 1111 0000"}) {
        Paste(Mask(1), pasted);
        EXPECT_EQ(Mask(1)->text(), pasted);
        EXPECT_FALSE(StartButton()->isEnabled()) << pasted;
        EXPECT_EQ(Errs(), "Green bit-mask value is invalid: Cannot start compare.") << pasted;
        EXPECT_EQ(Background(Mask(1)), ToQColor(kInvalid)) << pasted;
    }
    Paste(Mask(2), "000");
    EXPECT_EQ(Errs(), "Green bit-mask value is invalid: Cannot start compare.") << "green is named before blue";

    // A preset makes every field valid again.
    Choose(preset, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Mask(i)->text(), "111111000000");
        EXPECT_FALSE(Mask(i)->isEnabled());
        EXPECT_EQ(Background(Mask(i)), ToQColor(kValid));
    }
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), "");
}

TEST_F(CompareTabTest, ACompareOnABrowsedReferenceRunsWithTheResultsWindowUntilStop)
{
    UseBench(kHdmiBench);
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    ConsoleForms& forms = app_->Forms();
    const std::string reference = WriteReference(640, 480);
    ASSERT_NO_FATAL_FAILURE(Browse(reference));
    EXPECT_EQ(trv::console::Autoconfig::ReadProgramString("LastRefImageDir", ""), dir_.path().toStdString());
    ASSERT_EQ(References()->count(), 1);
    EXPECT_EQ(References()->currentIndex(), 0);
    EXPECT_EQ(References()->currentText(), "<" + QString::fromStdString(Core().GetSnapshot(0)->name) + ">");
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), "");

    QCheckBox* pixel = Control<QCheckBox>("CB_PixelAnalysis");
    EXPECT_FALSE(Control<QCheckBox>("CB_HighlightErrors")->isEnabled());
    Click(pixel);
    ASSERT_TRUE(pixel->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("CB_HighlightErrors")->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>("CB_SnapErrors")->isEnabled());

    Click(StartButton());
    ASSERT_TRUE(Core().Comparing());
    EXPECT_TRUE(Main().Compare().CompareRuns());
    EXPECT_TRUE(Status().Get(trv::CONSOLE_STATE_COMPARING));
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_WAITING));
    EXPECT_TRUE(forms.compareErrors->isVisible());
    EXPECT_FALSE(forms.compareErrors->BTN_SaveCounters->isEnabled());
    EXPECT_FALSE(forms.compareErrors->close()) << "the results window stays while the compare runs";
    EXPECT_TRUE(forms.compareErrors->isVisible());
    EXPECT_FALSE(StartButton()->isEnabled());
    EXPECT_TRUE(StopButton()->isEnabled());
    for (const char* off : {"RB_CompareReference", "RB_ComparePrevious", "CB_ReferenceSource", "BTN_BrowserReference",
                            "CB_PixelAnalysis", "CB_ColorMask", "LB_ColorMask"})
        EXPECT_FALSE(Control<QWidget>(off)->isEnabled()) << off;
    EXPECT_TRUE(forms.video->findChild<QRadioButton*>("RB_PixelAnalysis")->isEnabled());
    EXPECT_FALSE(Main().TC_TabsChanging());

    // Frames are compared: the pixel block of the results window counts them.
    QLabel* compared = forms.compareErrors->LB_PIXC_Total_Frames;
    EXPECT_TRUE(consoletest::WaitUntil([&] { return compared->text() != "--" && compared->text() != "0"; }))
        << compared->text().toStdString();
    consoletest::SaveScreenshot(Main(), "compare_active");
    consoletest::SaveScreenshot(*forms.compareErrors, "compare_results");

    Click(StopButton());
    EXPECT_FALSE(Core().Comparing());
    EXPECT_FALSE(Main().Compare().CompareRuns());
    EXPECT_TRUE(forms.compareErrors->BTN_SaveCounters->isEnabled());
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_COMPARING));
    EXPECT_TRUE(Status().Get(trv::CONSOLE_STATE_WAITING));
    EXPECT_FALSE(forms.video->findChild<QRadioButton*>("RB_PixelAnalysis")->isEnabled());
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_FALSE(StopButton()->isEnabled());
    EXPECT_TRUE(Control<QWidget>("CB_ColorMask")->isEnabled());

    // Deleting the reference in the preview window leaves no choice.
    const QString chosen = References()->currentText();
    QTabBar* snapshots = forms.video->findChild<QTabBar*>("TS_Tabs");
    int tab = -1;
    for (int i = 0; i < snapshots->count(); ++i)
        if ("<" + snapshots->tabText(i) + ">" == chosen)
            tab = i;
    ASSERT_GT(tab, 0) << chosen.toStdString();
    QTest::mouseClick(snapshots, Qt::LeftButton, {}, snapshots->tabRect(tab).center());
    Click(forms.video->findChild<QPushButton*>("BTN_Close"));
    EXPECT_EQ(References()->findText(chosen), -1);
    EXPECT_EQ(References()->currentIndex(), -1);
    EXPECT_FALSE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), kNoReference);
}

TEST_F(CompareTabTest, AnUnreadableReferenceKeepsTheChoiceAndARefusedStartLeavesTheTabIdle)
{
    UseBench(kHdmiBench);
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    ASSERT_NO_FATAL_FAILURE(Browse(WriteReference(320, 240)));
    ASSERT_EQ(References()->currentIndex(), 0);
    const QString chosen = References()->currentText();

    QFile broken(dir_.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n not an image");
    broken.close();
    std::vector<std::string> boxes;
    ASSERT_NO_FATAL_FAILURE(Browse(broken.fileName().toStdString(), &boxes));
    EXPECT_FALSE(boxes.empty()) << "the loader says why";
    EXPECT_EQ(References()->count(), 1);
    EXPECT_EQ(References()->currentText(), chosen);

    // The engine refuses a reference of another size with its own box.
    ASSERT_TRUE(StartButton()->isEnabled());
    Click(StartButton());
    EXPECT_EQ(ui_.takeMessages(),
              (std::vector<std::string>{"Reference image size (320 x 240) is not same as video size (640 x 480)"}));
    EXPECT_FALSE(Core().Comparing());
    EXPECT_FALSE(Main().Compare().CompareRuns());
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_FALSE(StopButton()->isEnabled());
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_COMPARING));
    EXPECT_FALSE(app_->Forms().compareErrors->isVisible());
}

TEST_F(CompareTabTest, TheMasksReachTheCardShiftedAndTheEnginesStopEndsTheCompare)
{
    UseBench(kDeepHdmiBench);
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    Click(Control<QRadioButton>("RB_ComparePrevious"));
    // The mask registers of the card's CRC unit.
    auto cardMasks = [&] {
        std::vector<uint32_t> masks;
        for (uint32_t c = 0; c < 3; ++c)
            masks.push_back(bench_->card(0).crc().read32(sim::CrcBlock::kMaskR + 4 * c));
        return masks;
    };

    Click(StartButton());
    ASSERT_TRUE(Core().Comparing());
    EXPECT_EQ(cardMasks(), (std::vector<uint32_t>{0xFF00, 0xFF00, 0xFF00}));
    Click(StopButton());

    // Each field goes to its own colour.
    Choose(Control<QComboBox>("CB_ColorMask"), 4);
    Type(Mask(0), "111111111111");
    Type(Mask(1), "000000000001");
    Type(Mask(2), "100000000000");
    Click(StartButton());
    ASSERT_TRUE(Core().Comparing());
    EXPECT_EQ(cardMasks(), (std::vector<uint32_t>{0xFFF0, 0x0010, 0x8000}));

    // A frame of another size ends the compare from the engine's side.
    Main().Compare().OnCompareStopped();
    EXPECT_FALSE(Core().Comparing());
    EXPECT_FALSE(StopButton()->isEnabled());
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_TRUE(app_->Forms().compareErrors->BTN_SaveCounters->isEnabled());
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_COMPARING));

    // Closing the device ends a running compare.
    Click(StartButton());
    ASSERT_TRUE(Main().Compare().CompareRuns());
    ASSERT_NO_FATAL_FAILURE(CloseDevice());
    EXPECT_FALSE(Core().Comparing());
    EXPECT_FALSE(Main().Compare().CompareRuns());
    EXPECT_FALSE(Status().Get(trv::CONSOLE_STATE_COMPARING));
    EXPECT_TRUE(app_->Forms().compareErrors->BTN_SaveCounters->isEnabled());
}

TEST_F(CompareTabTest, AFourCardArrayComparesToAReferenceOnlyWithThePixelCompare)
{
    UseBench(kFourCardBench);
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(CARD_TYPE_LVDS_ARRAY4));
    ASSERT_NO_FATAL_FAILURE(Browse(WriteReference(640, 480)));
    ASSERT_EQ(References()->currentIndex(), 0);
    EXPECT_FALSE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), "OLVDS 'Compare to Reference' requires 'Pixel Analysis'");
    Click(Control<QCheckBox>("CB_PixelAnalysis"));
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), "");
    Click(Control<QCheckBox>("CB_PixelAnalysis"));
    EXPECT_FALSE(StartButton()->isEnabled());
    Click(Control<QRadioButton>("RB_ComparePrevious"));
    EXPECT_TRUE(StartButton()->isEnabled());
    EXPECT_EQ(Errs(), "");
}

TEST_F(CompareTabTest, TheModeAndThePresetAreKeptBetweenRunsAndTheMasksAreNot)
{
    UseBench(kHdmiBench);
    WriteIni(
        "[ConsoleMainForm]\nRB_ComparePrevious_Checked=1\nRB_CompareReference_Checked=0\nCB_ColorMask_ItemIndex=3\n");
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    EXPECT_TRUE(Control<QRadioButton>("RB_ComparePrevious")->isChecked());
    EXPECT_FALSE(Control<QRadioButton>("RB_CompareReference")->isChecked());
    EXPECT_EQ(Control<QComboBox>("CB_ColorMask")->currentIndex(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Mask(i)->text(), "111111111111");

    Click(Control<QRadioButton>("RB_CompareReference"));
    Choose(Control<QComboBox>("CB_ColorMask"), 4);
    Type(Mask(0), "101010101010");
    StopConsole();
    QSettings ini(iniPath_, QSettings::IniFormat);
    EXPECT_EQ(ini.value("ConsoleMainForm/RB_CompareReference_Checked").toInt(), 1);
    EXPECT_EQ(ini.value("ConsoleMainForm/RB_ComparePrevious_Checked").toInt(), 0);
    EXPECT_EQ(ini.value("ConsoleMainForm/CB_ColorMask_ItemIndex").toInt(), 4);
    for (const QString& key : ini.allKeys())
        EXPECT_FALSE(key.contains(QRegularExpression("ED_[RGB]Mask")) || key.contains("CB_PixelAnalysis") ||
                     key.contains("CB_ReferenceSource"))
            << key.toStdString();
}

// The counts shown by the results window, by label.
std::vector<long> Counts(const std::vector<QLabel*>& labels)
{
    std::vector<long> counts;
    for (QLabel* label : labels) {
        bool ok = false;
        counts.push_back(label->text().toLong(&ok));
        EXPECT_TRUE(ok) << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    return counts;
}

TEST_F(CompareTabTest, TheResultsWindowCountsWhileTheCompareRunsAndANewRunStartsFromNothing)
{
    UseBench("");  // the default bench: full HD, each card with its CRC compare unit
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    TCompareErrors& results = *app_->Forms().compareErrors;
    const std::vector<QLabel*> totals = {results.LB_CRC_Total, results.LB_PIXC_Total_Frames};
    ASSERT_NO_FATAL_FAILURE(Browse(WriteReference(1920, 1080)));
    Click(Control<QCheckBox>("CB_PixelAnalysis"));

    Click(StartButton());
    ASSERT_TRUE(Main().Compare().CompareRuns());
    for (QGroupBox* section : {results.GB_CRC, results.GB_PixelCompare})
        for (QLabel* label : section->findChildren<QLabel*>())
            EXPECT_TRUE(label->isEnabled()) << label->objectName().toStdString();
    // The workers' reports refresh the window while the compare runs: the
    // card counts every frame, the pixel compare every frame it compared.
    ASSERT_TRUE(consoletest::WaitUntil([&] {
        return results.LB_CRC_Total->text().toLong() >= 300 && results.LB_PIXC_Total_Frames->text().toLong() >= 24;
    })) << results.LB_CRC_Total->text().toStdString()
        << " " << results.LB_PIXC_Total_Frames->text().toStdString();
    EXPECT_TRUE(Core().Comparing());
    EXPECT_EQ(results.LB_CRC_FailTotal->text(), results.LB_CRC_Total->text())
        << "the plain reference is no frame of the moving picture";
    consoletest::SaveScreenshot(results, "compare_results_running");
    Click(StopButton());
    const std::vector<long> first = Counts(totals);

    // A second run shows its own counts from its start, not the first run's.
    Click(StartButton());
    ASSERT_TRUE(Main().Compare().CompareRuns());
    const std::vector<long> second = Counts(totals);
    for (size_t i = 0; i < totals.size(); ++i)
        EXPECT_LT(second[i], first[i]) << totals[i]->objectName().toStdString();
    Click(StopButton());
}

// Bars moving one pixel a frame: no frame is the first one turned round by a
// whole pixel group, the case that once kept the grab worker inside a
// counter read for seconds, so that Stop could not pause it.
TEST_F(CompareTabTest, ACompareToThePreviousFrameOfAOnePixelMotionStartsAndStopsThreeTimes)
{
    UseBench(R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","crcCompare":true,
                 "inputs":{"hdmi":{"mode":"1920x1080p60","motion":1}}}]})");
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    TCompareErrors& results = *app_->Forms().compareErrors;
    Click(Control<QRadioButton>("RB_ComparePrevious"));
    double longestStartMs = 0;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const auto before = std::chrono::steady_clock::now();
        Click(StartButton());
        longestStartMs =
            std::max(longestStartMs,
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
        ASSERT_TRUE(Main().Compare().CompareRuns());
        // The card counts every frame, each a failure against the one before.
        ASSERT_TRUE(consoletest::WaitUntil([&] { return results.LB_CRC_Total->text().toLong() >= 30; }))
            << results.LB_CRC_Total->text().toStdString();
        EXPECT_EQ(results.LB_CRC_FailTotal->text().toLong() > 0, true);
        Click(StopButton());
        EXPECT_FALSE(Core().Comparing());
        EXPECT_EQ(ui_.takeMessages(), std::vector<std::string>{}) << "a box, such as a worker that cannot pause";
    }
    // Speed is the benchmark's; the Start times are reported.
    RecordProperty("longest_start_ms", static_cast<int>(longestStartMs));
    StopConsole();
    EXPECT_EQ(ui_.takeMessages(), std::vector<std::string>{});
}

TEST_F(CompareTabTest, ACardWithoutTheCrcUnitKeepsTheCrcSectionOffAndSaysWhy)
{
    UseBench(kHdmiBench);  // "crcCompare" not set: the card has no unit
    ASSERT_NO_FATAL_FAILURE(OpenCompareTab(DEVICE_TYPE_HDMI_DVI));
    TCompareErrors& results = *app_->Forms().compareErrors;
    Click(Control<QRadioButton>("RB_ComparePrevious"));
    Click(StartButton());
    ASSERT_TRUE(Main().Compare().CompareRuns());
    ASSERT_TRUE(consoletest::WaitUntil([&] { return !results.GB_CRC->toolTip().isEmpty(); }))
        << "the card's silence is never noticed";
    EXPECT_EQ(results.GB_CRC->toolTip(), "The card counted no frame: it has no on-board CRC compare unit");
    for (QLabel* label : results.GB_CRC->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->isEnabled()) << label->objectName().toStdString();
        EXPECT_EQ(label->toolTip(), results.GB_CRC->toolTip());
    }
    EXPECT_EQ(results.LB_CRC_Total->text(), "--");
    consoletest::SaveScreenshot(results, "compare_results_no_crc_unit");
    // Stopping reads the counters once more; the section stays off.
    Click(StopButton());
    EXPECT_EQ(results.LB_CRC_Total->text(), "--");
    EXPECT_FALSE(results.LB_CRC_Total->isEnabled());
}

}  // namespace
