// The link status window on model cards: the read-out in the list, the
// status bar, the device types without link status, and its placement.
#include <gtest/gtest.h>

#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "console/forms/Prompts.h"
#include "console/linkstatus/LinkStatusReadout.h"
#include "console/linkstatus/MetaDataUnit.h"
#include "engine/trvcore/Descriptors.h"
#include "tests/console/linkstatus/LinkBenchFixture.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/console/support/ScriptedPrompts.h"
#include "trvapi32_props.h"

namespace {

using trv::console::StatusRow;
using trv::console::TMetaData;

// The engine's grab workers as the window sees them.
struct GrabWorkers final : trv::console::LinkStatusSources {
    bool exist = true;
    void* video = nullptr;
    void* audio = nullptr;

    bool GrabWorkersExist() const override { return exist; }
    void* VideoSourceHandle() const override { return video; }
    void* AudioSourceHandle() const override { return audio; }
};

class MetaDataForm : public linkbench::LinkBench {
protected:
    // The engine's record of a device of that type.
    static const trv::DeviceDescriptor* Device(int type)
    {
        static trv::DeviceDescriptor device;
        device.deviceType = type;
        return &device;
    }

    void TearDown() override
    {
        prompts.expectSettled();
        linkbench::LinkBench::TearDown();
    }

    static std::vector<StatusRow> Rows(const TMetaData& form)
    {
        std::vector<StatusRow> rows;
        for (int i = 0; i < form.LV_Status->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form.LV_Status->topLevelItem(i);
            rows.push_back({item->text(0).toStdString(), item->text(1).toStdString()});
        }
        return rows;
    }
    static QString Panel(const TMetaData& form, int index)
    {
        return form.findChild<QLabel*>(QString("SB_Status_Panel%1").arg(index))->text();
    }

    consoletest::ScriptedPrompts prompts;
    trv::console::ScopedPrompts scope{&prompts};
    GrabWorkers workers;
};

}  // namespace

TEST_F(MetaDataForm, UpdateListsTheReadOutOfTheOpenInput)
{
    Start(linkbench::HdmiBench(R"({"mode": "1920x1080p60", "avMute": true})"));
    const int card = CardOfType(DEVICE_TYPE_HDMI_DVI);
    workers.video = Open(card, INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO);
    workers.audio = Open(card, INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO);
    ASSERT_TRUE(workers.video && workers.audio);

    TMetaData form(workers);
    EXPECT_EQ(form.windowTitle(), "Link Status");
    EXPECT_EQ(form.LV_Status->headerItem()->text(0), "Type");
    EXPECT_EQ(form.LV_Status->headerItem()->text(1), "Data (Hex)");
    form.SetDevice(Device(DEVICE_TYPE_HDMI_DVI));
    form.SetStatusText("HDMI");
    form.show();
    EXPECT_EQ(Panel(form, 1), "Last update: <Not updated>");

    QTest::mouseClick(form.BTN_UpdateStatus, Qt::LeftButton);
    const std::vector<StatusRow> rows = Rows(form);
    EXPECT_EQ(rows, trv::console::ReadLinkStatus(workers.video, workers.audio));
    ASSERT_EQ(rows.size(), 8u);
    const std::string sync = "(VIC: 16) 1920 x 1080p, 60.00 Hz. HS: (+) 44, HFP: 88, HBP: 148, HTOT: 2200";
    EXPECT_EQ(rows[6].text.substr(0, sync.size()), sync);
    EXPECT_EQ(rows[7].text, "[Muted] 48.0kHz, 2 channels, 16 bits");
    EXPECT_EQ(Panel(form, 0), "HDMI");
    EXPECT_TRUE(Panel(form, 1).startsWith("Last Update: "));
    EXPECT_GT(Panel(form, 1).size(), 13);
    consoletest::SaveScreenshot(form, "linkstatus");

    // A new device empties the list until the next update.
    form.SetDevice(nullptr);
    EXPECT_EQ(form.LV_Status->topLevelItemCount(), 0);
    EXPECT_EQ(Panel(form, 1), "Last update: <Not updated>");
}

TEST_F(MetaDataForm, AtItsDefaultSizeTheSyncDetailsScrollIntoViewAndShowWholeInTheirTooltip)
{
    // No placement kept from an earlier showing: the design's size.
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "Marovek", "TRV_Console");
    store.remove("MetaData");
    store.sync();
    Start(linkbench::HdmiBench(R"({"mode": "1920x1080p60"})"));
    const int card = CardOfType(DEVICE_TYPE_HDMI_DVI);
    workers.video = Open(card, INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO);
    workers.audio = Open(card, INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO);
    ASSERT_TRUE(workers.video && workers.audio);
    TMetaData form(workers);
    form.SetDevice(Device(DEVICE_TYPE_HDMI_DVI));
    form.SetStatusText("HDMI");
    form.show();
    ASSERT_EQ(form.size(), QSize(792, 229));
    QTest::mouseClick(form.BTN_UpdateStatus, Qt::LeftButton);
    QCoreApplication::processEvents();

    QTreeWidget* list = form.LV_Status;
    const QList<QTreeWidgetItem*> found = list->findItems("Sync details", Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1);
    const QString text = found[0]->text(1);
    ASSERT_GT(list->fontMetrics().horizontalAdvance(text), list->viewport()->width() - list->columnWidth(0))
        << "the text does not fit beside the first column";
    EXPECT_GE(list->header()->sectionSize(1), list->fontMetrics().horizontalAdvance(text)) << "cut off";
    EXPECT_TRUE(consoletest::WaitUntil([&] { return list->horizontalScrollBar()->isVisible(); }))
        << "no way to scroll to its end";
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(found[0]->toolTip(1), text);
    consoletest::SaveScreenshot(form, "linkstatus_default_size");
}

TEST_F(MetaDataForm, DevicesWithoutLinkStatusGetABoxAndNoReadOut)
{
    // A four-card LVDS array, as the library reports it.
    std::string bench = R"({"cards": [{"model": "lvds", "serial": "L001M0301", "array": "A"})";
    for (int i = 2; i <= 4; ++i)
        bench += R"(, {"model": "lvds", "serial": "L001S030)" + std::to_string(i) + R"(", "array": "A"})";
    Start(bench + "]}");
    const int card = CardOfType(CARD_TYPE_LVDS_ARRAY4);
    ASSERT_GE(card, 0);
    workers.video = Open(card, INPUT_TYPE_Q2LVDS, SOURCE_TYPE_VIDEO);
    ASSERT_TRUE(workers.video);

    TMetaData form(workers);
    int type = -1;
    ASSERT_EQ(TRVAPI_Device_Enum(card, &type), 0);
    EXPECT_EQ(type, CARD_TYPE_LVDS_ARRAY4);
    trv::DeviceDescriptor records[3];
    records[0].deviceType = type;
    records[1].deviceType = DEVICE_TYPE_BRIDGE;
    records[2].deviceType = DEVICE_TYPE_NONE;
    const trv::DeviceDescriptor* devices[] = {&records[0], &records[1], &records[2], nullptr};
    for (const trv::DeviceDescriptor* device : devices) {
        form.SetDevice(device);
        form.BTN_UpdateStatusClick(nullptr);
        EXPECT_EQ(prompts.takeMessages(),
                  std::vector<std::string>{"Link status is not available for this type of grabber"});
        EXPECT_EQ(form.LV_Status->topLevelItemCount(), 0);
        EXPECT_EQ(Panel(form, 1), "Last update: <Not updated>");
    }
}

TEST_F(MetaDataForm, WithoutGrabWorkersUpdateDoesNothing)
{
    Start(linkbench::HdmiBench("{}"));
    workers.exist = false;
    TMetaData form(workers);
    form.SetDevice(Device(CARD_TYPE_LVDS_ARRAY4));
    form.BTN_UpdateStatusClick(nullptr);
    EXPECT_EQ(form.LV_Status->topLevelItemCount(), 0);
    EXPECT_EQ(Panel(form, 1), "Last update: <Not updated>");
}

TEST_F(MetaDataForm, NoHandlesListOnlyTheInfoFrameRows)
{
    Start("");
    TMetaData form(workers);
    form.SetDevice(Device(DEVICE_TYPE_HDMI_DVI));
    form.BTN_UpdateStatusClick(nullptr);
    const std::vector<StatusRow> expected = {
        {"AVI IF", "N/A"}, {"SPD IF", "N/A"}, {"Audio IF", "N/A"}, {"MPEG IF", "N/A"}, {"ACS", "N/A"}};
    EXPECT_EQ(Rows(form), expected);
}

TEST_F(MetaDataForm, PlacementIsKeptFromOneShowingToTheNext)
{
    Start("");
    {
        TMetaData form(workers);
        form.show();
        form.setGeometry(120, 90, 640, 300);
        form.hide();
    }
    TMetaData again(workers);
    again.show();
    EXPECT_EQ(again.geometry().size(), QSize(640, 300));
    EXPECT_EQ(again.geometry().topLeft(), QPoint(120, 90));
}
