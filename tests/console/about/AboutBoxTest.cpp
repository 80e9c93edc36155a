// The about dialog: its text from the system-wide release value and the
// devices of a model bench, centred, rebuilt at every showing.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "console/about/AboutForm.h"
#include "tests/console/about/ApiAboutSource.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/device/cards/CardTestSupport.h"

namespace {

using trv::console::TAboutBox;

class AboutBox : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        cardtest::BenchFixture::SetUp();
        // The test's own system-wide settings folder (XDG_CONFIG_DIRS).
        const QSettings settings(QSettings::IniFormat, QSettings::SystemScope, "Marovek", "TRV");
        ASSERT_EQ(settings.fileName(), qEnvironmentVariable("XDG_CONFIG_DIRS") + "/Marovek/TRV.ini");
    }
    void TearDown() override
    {
        TRVAPI_Uninitialize();
        cardtest::BenchFixture::TearDown();
    }
    void SetInstVer(const QVariant& value)
    {
        QSettings settings(QSettings::IniFormat, QSettings::SystemScope, "Marovek", "TRV");
        if (value.isValid())
            settings.setValue("InstVer", value);
        else
            settings.remove("InstVer");
        settings.sync();
    }
    static QStringList Lines(const TAboutBox& box) { return box.M_Info->toPlainText().split('\n'); }

    abouttest::ApiAboutSource engine;
};

}  // namespace

TEST_F(AboutBox, ReleaseComesFromTheSystemWideValue)
{
    UseBench(R"({"cards": []})");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    TAboutBox box(engine);
    const QString console = "TRV Console Version " + QString::fromStdString(trv::console::GetFileVersionText());
    struct Case {
        QVariant value;
        int instVer;
        QString second;
    };
    const Case cases[] = {
        {2003005, 2003005, "TRV Release version 2.3 (R5)"},
        {"2003000", 2003000, "TRV Release version 2.3"},
        {QVariant(), -1, console},
        {"not a number", -1, console},
    };
    for (const Case& c : cases) {
        SetInstVer(c.value);
        EXPECT_EQ(TAboutBox::ReadInstVer(), c.instVer);
        box.show();
        const QStringList lines = Lines(box);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], c.second) << c.value.toString().toStdString();
        box.hide();
    }
}

TEST_F(AboutBox, ListsTheBenchCentredAndClosesWithOk)
{
    UseBench(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101"},
                           {"model": "lvds", "serial": "L001M0301", "array": "A"},
                           {"model": "lvds", "serial": "L001S0302", "array": "A"}]})");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    SetInstVer(2003005);
    TAboutBox box(engine);
    EXPECT_EQ(box.windowTitle(), "About");
    box.show();
    QStringList expected;
    for (const std::string& line : trv::console::AboutLines(2003005, trv::console::GetFileVersionText(), engine))
        expected << QString::fromStdString(line);
    EXPECT_EQ(Lines(box), expected);
    EXPECT_TRUE(expected.contains("Slave (1) Serial: L001S0302"));
    for (QTextBlock b = box.M_Info->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(box.M_Info->isReadOnly());
    consoletest::SaveScreenshot(box, "about");

    QTest::mouseClick(box.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());

    // Shown again, the text is rebuilt, not appended to.
    box.show();
    EXPECT_EQ(Lines(box), expected);
}

TEST_F(AboutBox, PlacementIsKept)
{
    UseBench(R"({"cards": []})");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    {
        TAboutBox box(engine);
        box.show();
        box.move(210, 130);
        box.hide();
    }
    TAboutBox again(engine);
    again.show();
    EXPECT_EQ(again.pos(), QPoint(210, 130));
}
