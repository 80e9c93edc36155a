// Two screens side by side: a form stored on the second screen comes back
// there, one stored on a screen that is gone comes back on the first.
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "console/forms/FormControls.h"
#include "console/settings/FitRectToMonitors.h"
#include "tests/console/settings/SettingsFixture.h"

namespace {

using namespace trv::console;

class TwoScreenTest : public settingstest::SettingsFixture {};

TEST_F(TwoScreenTest, FormsComeBackOnTheScreenTheyWereOn)
{
    std::vector<MonitorRect> monitors = ApplicationMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[1].left, 1920);

    WriteIni(
        "[OnRight]\nOnRight_Left=2500\nOnRight_Top=300\nOnRight_Width=400\nOnRight_Height=300\n"
        "[Lost]\nLost_Left=6000\nLost_Top=300\nLost_Width=400\nLost_Height=300\n"
        "[Straddling]\nStraddling_Left=3000\nStraddling_Top=900\nStraddling_Width=400\nStraddling_Height=300\n");
    struct Case {
        const char* form;
        QPoint pos;
    };
    for (const Case& c : {Case{"OnRight", {2500, 300}}, Case{"Lost", {760, 390}}, Case{"Straddling", {2800, 724}}}) {
        QDialog form;
        form.setObjectName(c.form);
        SetTag(&form, 1);
        auto store = Store(&form, false);
        store->LoadAll(false);
        EXPECT_EQ(form.pos(), c.pos) << c.form;
        EXPECT_EQ(form.size(), QSize(400, 300)) << c.form;
    }
}

}  // namespace
