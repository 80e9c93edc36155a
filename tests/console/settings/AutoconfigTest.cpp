// The settings store keeps a form's tagged controls per class, restores them
// in Tag order running each handler once, and places forms on the screen.
#include <algorithm>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeWidget>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/TRadioGroup.h"
#include "platform/ipc/IpcName.h"
#include "platform/ipc/NamedMutex.h"
#include "tests/console/settings/SettingsFixture.h"
#include "tests/console/support/ScriptedPrompts.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace trv::console;
using settingstest::SettingsFixture;

// A line edit of our own: a subclass of a kept class is not kept.
class OwnEdit final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

// A form with one tagged control of every kept class, a few that must not be
// kept, and handlers that log their sender.
struct TestForm {
    std::unique_ptr<QDialog> form = std::make_unique<QDialog>();
    EventTable* events = new EventTable(form.get());
    std::vector<std::string> log;

    QLineEdit* edit = MakeControl<QLineEdit>(form.get(), "ED_Text", 30);
    QComboBox* dropDown = MakeControl<QComboBox>(form.get(), "CB_DropDown", 20);
    QComboBox* dropList = MakeControl<QComboBox>(form.get(), "CB_DropList", 40);
    QComboBox* ownerDraw = MakeControl<QComboBox>(form.get(), "CB_OwnerDraw", 41);
    QCheckBox* check = MakeControl<QCheckBox>(form.get(), "CB_Check", 10);
    QFrame* radios = MakePanel(form.get(), "PNL_Radios", PanelAlign::None);
    QRadioButton* radioA = MakeControl<QRadioButton>(radios, "RB_A", 50);
    QRadioButton* radioB = MakeControl<QRadioButton>(radios, "RB_B", 51);
    TRadioGroup* group = MakeControl<TRadioGroup>(form.get(), "RG_Mode", 60);
    QAction* toggle = MakeControl<QAction>(form.get(), "MI_Toggle", 70);
    QActionGroup* actionGroup = new QActionGroup(form.get());
    QAction* radioItemA = MakeControl<QAction>(form.get(), "MI_RadioA", 71);
    QAction* radioItemB = MakeControl<QAction>(form.get(), "MI_RadioB", 72);
    QToolButton* speed = MakeControl<QToolButton>(form.get(), "SB_Speed", 80);
    QToolButton* plainSpeed = MakeControl<QToolButton>(form.get(), "SB_Plain", 81);
    QFrame* topPanel = MakePanel(form.get(), "PNL_Top", PanelAlign::Top, 90);
    QFrame* clientPanel = MakePanel(form.get(), "PNL_Client", PanelAlign::Client, 91);
    QTreeWidget* list = MakeControl<QTreeWidget>(form.get(), "LV_Items", 100);
    QStandardItemModel* headerModel = new QStandardItemModel(0, 2, form.get());
    QHeaderView* header = new QHeaderView(Qt::Horizontal, form.get());
    // Never kept: no Tag, a Tag out of range, a class outside the table, a subclass.
    QLineEdit* untagged = MakeControl<QLineEdit>(form.get(), "ED_NoTag");
    QLineEdit* outOfRange = MakeControl<QLineEdit>(form.get(), "ED_Far", 1001);
    QPushButton* button = MakeControl<QPushButton>(form.get(), "BTN_Tagged", 5);
    OwnEdit* ownEdit = MakeControl<OwnEdit>(form.get(), "ED_Own", 6);

    explicit TestForm(const char* name = "TestForm")
    {
        form->setObjectName(name);
        SetTag(form.get(), 1);
        form->resize(400, 300);
        dropDown->setEditable(true);
        for (QComboBox* c : {dropDown, dropList, ownerDraw})
            c->addItems({"zero", "one", "two"});
        ownerDraw->setProperty("Style", "OwnerDraw");
        radioA->setChecked(true);
        group->SetItems({"Live", "Pixel", "Accumulated"});
        for (QAction* a : {toggle, radioItemA, radioItemB})
            a->setCheckable(true);
        actionGroup->addAction(radioItemA);
        actionGroup->addAction(radioItemB);
        radioItemA->setChecked(true);
        speed->setCheckable(true);
        list->setHeaderLabels({"Name", "Size"});
        list->headerItem()->setData(1, Qt::UserRole, 3);
        headerModel->setHorizontalHeaderLabels({"Line", "Time"});
        header->setObjectName("HC_Headers");
        SetTag(header, 110);
        header->setModel(headerModel);

        auto logged = [this](const char* what) {
            return [this, what](QObject* sender) {
                log.push_back(std::string(what) + ":" + (sender ? sender->objectName().toStdString() : "-"));
            };
        };
        events->Add(form.get(), FormEvent::Resize, logged("Resize"));
        events->Add(edit, FormEvent::Change, logged("Change"));
        events->Add(dropDown, FormEvent::Change, logged("Change"));
        events->Add(dropDown, FormEvent::Click, logged("Click"));
        events->Add(check, FormEvent::Click, logged("Click"));
        events->Add(radioA, FormEvent::Click, logged("Click"));
        events->Add(group, FormEvent::Click, logged("Click"));
        events->Add(toggle, FormEvent::Click, [this](QObject* sender) {
            // Menu handlers flip their own check mark, as the class library's did.
            toggle->setChecked(!toggle->isChecked());
            log.push_back("Click:" + sender->objectName().toStdString());
        });
        events->Add(radioItemA, FormEvent::Click, logged("Click"));
        events->Add(radioItemB, FormEvent::Click, logged("Click"));
        events->Add(speed, FormEvent::Click, logged("Click"));
        events->Add(untagged, FormEvent::Change, logged("Change"));
        events->Add(ownEdit, FormEvent::Change, logged("Change"));
    }

    // Values different from the defaults above.
    void change()
    {
        form->resize(420, 310);
        form->move(120, 80);
        edit->setText("hello");
        dropDown->setCurrentIndex(1);
        dropDown->setEditText("custom text");
        dropList->setCurrentIndex(2);
        ownerDraw->setCurrentIndex(2);
        check->setChecked(true);
        radioB->setChecked(true);
        group->SetItemIndex(2);
        toggle->setChecked(true);
        radioItemB->setChecked(true);
        speed->setChecked(true);
        topPanel->resize(topPanel->width(), 44);
        list->setColumnWidth(0, 77);
        header->resizeSection(1, 55);
        untagged->setText("not kept");
        outOfRange->setText("not kept");
        ownEdit->setText("not kept");
    }
};

class AutoconfigTest : public SettingsFixture {};

TEST_F(AutoconfigTest, SavesTheKeysOfEachClassAndNothingElse)
{
    TestForm t;
    auto store = Store(t.form.get());
    t.change();
    store.reset();

    trv::IniFile ini = ReadIni();
    const std::map<std::string, std::string> expected = {
        {"TestForm_Maximize", "0"},      {"TestForm_Left", "120"},
        {"TestForm_Top", "80"},          {"TestForm_Width", "420"},
        {"TestForm_Height", "310"},      {"ED_Text_Text", "hello"},
        {"CB_DropDown_ItemIndex", "1"},  {"CB_DropDown_Text", "custom text"},
        {"CB_DropList_ItemIndex", "2"},  {"CB_DropList_Text", "two"},
        {"CB_OwnerDraw_ItemIndex", "2"}, {"CB_Check_Checked", "1"},
        {"RB_A_Checked", "0"},           {"RB_B_Checked", "1"},
        {"RG_Mode_ItemIndex", "2"},      {"MI_Toggle_Checked", "1"},
        {"MI_RadioA_Checked", "0"},      {"MI_RadioB_Checked", "1"},
        {"SB_Speed_Down", "1"},          {"PNL_Top_Height", "44"},
        {"LV_Items_ColName", "77"},      {"LV_Items_ImgName", "-1"},
        {"LV_Items_ImgSize", "3"},       {"HC_Headers_ColTime", "55"},
        {"HC_Headers_ImgLine", "-1"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(ini.value("TestForm", key).value_or("<missing>"), value) << key;
    for (const char* key : {"ED_NoTag_Text", "ED_Far_Text", "BTN_Tagged_Checked", "ED_Own_Text", "SB_Plain_Down",
                            "PNL_Client_Height", "PNL_Client_Width", "PNL_Radios_Height"})
        EXPECT_FALSE(ini.value("TestForm", key).has_value()) << key;
}

TEST_F(AutoconfigTest, RestoresInTagOrderRunningEachHandlerOnce)
{
    {
        TestForm saved;
        auto store = Store(saved.form.get());
        saved.change();
    }
    TestForm t;
    auto store = Store(t.form.get());

    EXPECT_EQ(t.edit->text(), "hello");
    EXPECT_EQ(t.dropDown->currentIndex(), 1);
    EXPECT_EQ(t.dropDown->currentText(), "custom text");
    EXPECT_EQ(t.dropList->currentIndex(), 2);
    EXPECT_EQ(t.ownerDraw->currentIndex(), 0) << "an owner-drawn list is never restored";
    EXPECT_TRUE(t.check->isChecked());
    EXPECT_FALSE(t.radioA->isChecked());
    EXPECT_TRUE(t.radioB->isChecked());
    EXPECT_EQ(t.group->ItemIndex(), 2);
    EXPECT_TRUE(t.toggle->isChecked()) << "the handler's own flip leaves the stored state";
    EXPECT_TRUE(t.radioItemB->isChecked());
    EXPECT_TRUE(t.speed->isChecked());
    EXPECT_EQ(t.list->columnWidth(0), 77);
    EXPECT_EQ(t.header->sectionSize(1), 55);
    EXPECT_EQ(t.untagged->text(), "");
    EXPECT_EQ(t.ownEdit->text(), "");
    EXPECT_EQ(t.form->size(), QSize(420, 310));

    // Ascending Tag: form 1, check 10, drop-down 20 (change then click), edit 30,
    // radio A 50, group 60, menu 70 to 72, speed 80; a radio item runs only
    // when checked, a cleared radio button still runs its handler.
    const std::vector<std::string> order = {
        "Resize:TestForm", "Click:CB_Check", "Change:CB_DropDown", "Click:CB_DropDown", "Change:ED_Text",
        "Click:RB_A",      "Click:RG_Mode",  "Click:MI_Toggle",    "Click:MI_RadioB",   "Click:SB_Speed",
    };
    EXPECT_EQ(t.log, order);
    EXPECT_FALSE(store->Loading());
}

TEST_F(AutoconfigTest, FixedSizeFormKeepsOnlyItsPosition)
{
    QDialog fixed;
    fixed.setObjectName("FixedForm");
    SetTag(&fixed, 1);
    fixed.setFixedSize(303, 558);
    auto first = Store(&fixed);
    fixed.move(50, 60);
    first.reset();

    trv::IniFile ini = ReadIni();
    EXPECT_EQ(ini.value("FixedForm", "FixedForm_Left"), "50");
    EXPECT_EQ(ini.value("FixedForm", "FixedForm_Top"), "60");
    for (const char* key : {"FixedForm_Width", "FixedForm_Height", "FixedForm_Maximize"})
        EXPECT_FALSE(ini.value("FixedForm", key).has_value()) << key;

    QDialog again;
    again.setObjectName("FixedForm");
    SetTag(&again, 1);
    again.setFixedSize(303, 558);
    auto store = Store(&again, false);
    store->LoadAll(true);
    EXPECT_EQ(again.pos(), QPoint(50, 60));
    EXPECT_EQ(again.size(), QSize(303, 558));
    EXPECT_FALSE(again.isMaximized());
}

TEST_F(AutoconfigTest, FormWithoutStoredPositionOpensCentredOnThePrimaryScreen)
{
    QDialog form;
    form.setObjectName("Fresh");
    SetTag(&form, 1);
    form.resize(200, 100);
    auto store = Store(&form);
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form.pos(), QPoint(screen.left() + screen.width() / 2 - 100, screen.top() + screen.height() / 2 - 50));
}

TEST_F(AutoconfigTest, LoadWithoutEventsRunsNoHandler)
{
    {
        TestForm saved;
        auto store = Store(saved.form.get());
        saved.change();
    }
    TestForm t;
    auto store = Store(t.form.get(), false);
    t.log.clear();
    store->LoadAll(false);
    EXPECT_EQ(t.edit->text(), "hello");
    EXPECT_TRUE(t.log.empty());
}

TEST_F(AutoconfigTest, UnknownStoreTypeLeavesNothingHeld)
{
    QDialog form;
    form.setObjectName("Odd");
    try {
        Autoconfig bad(&form, true, 1, 1000, kConsoleStoreName, 7);
        FAIL() << "an unknown store type was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown IniType");
    }
    EXPECT_EQ(Autoconfig::InstanceCount(), 0);
    // Another process gets the mutex at once.
    std::string name = trv::ipc::ObjectPath(Autoconfig::MutexName());
    EXPECT_EQ(testsupport::InChild([&] {
                  trv::ipc::NamedMutex m;
                  return m.open(name) && m.lock(0) == trv::ipc::NamedMutex::LockResult::Acquired ? 0 : 1;
              }),
              0);
    // And a good store still comes up.
    EXPECT_NO_THROW(Store(&form).reset());
}

TEST_F(AutoconfigTest, AStoreOfTheOtherKindIsSharedByLaterInstances)
{
    QDialog a, b;
    a.setObjectName("A");
    b.setObjectName("B");
    auto first = Store(&a);
    Autoconfig second(&b, true, 1, 1000, "elsewhere.ini", INITYPE_INIFILE);
    EXPECT_EQ(Autoconfig::InstanceCount(), 2);
    Autoconfig::WriteProgramString("Shared", "yes");
    EXPECT_EQ(ReadIni().value("_ProgramConfig_", "Shared"), "yes");
}

TEST_F(AutoconfigTest, SavesOfTwoProcessesAreSerialised)
{
    TestForm t;
    auto store = Store(t.form.get(), false);
    std::string name = trv::ipc::ObjectPath(Autoconfig::MutexName());
    QString marker = QDir::temp().filePath(QString("autoconfig_serial_%1").arg(getpid()));
    QFile::remove(marker);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        trv::ipc::NamedMutex m;
        if (!m.open(name) || m.lock(-1) != trv::ipc::NamedMutex::LockResult::Acquired)
            _exit(1);
        char c = 'L';
        (void)!write(fds[1], &c, 1);
        // Hold the mutex long enough for the parent to be waiting for it.
        usleep(200 * 1000);
        QFile f(marker);
        f.open(QIODevice::WriteOnly);
        f.close();
        m.unlock();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    store->SaveAll();
    EXPECT_TRUE(QFile::exists(marker)) << "the save ran while the other process held the mutex";
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QFile::remove(marker);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(AutoconfigTest, ASettingsFileThatIsNoRegularFileIsNeitherReadNorWrittenAndTheBoxSaysWhy)
{
    consoletest::ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    const std::string ini = IniPath().toStdString();
    const std::string organisation = QFileInfo(IniPath()).path().toStdString() + ".ini";
    const std::string notRegular =
        "' is not a regular file.\r\n\r\nThe settings of this run are not read from it or kept in it.";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string path;
        std::string box;
    } cases[] = {
        // A pipe would hold the console before its first window for good.
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); }, ini, "Settings file '" + ini + notRegular},
        // A device would be read without end.
        {"a device", [&] { ASSERT_EQ(symlink("/dev/zero", ini.c_str()), 0); }, ini,
         "Settings file '" + ini + notRegular},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(IniPath())); }, ini, "Settings file '" + ini + notRegular},
        {"the organisation's file a pipe", [&] { ASSERT_EQ(mkfifo(organisation.c_str(), 0600), 0); }, organisation,
         "Settings file '" + organisation + notRegular},
        {"far larger than any the console writes",
         [&] { WriteIni("[TestForm]\n" + std::string(std::size_t{1} << 20, ';')); }, ini,
         "Settings file '" + ini +
             "' is larger than 1 MB.\r\n\r\nThe settings of this run are not read from it or kept in it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(IniPath()).path());
        c.make();
        struct stat before {};
        ASSERT_EQ(lstat(c.path.c_str(), &before), 0);
        {
            TestForm t;
            auto store = Store(t.form.get());
            EXPECT_EQ(prompts.takeMessages(), std::vector<std::string>{c.box});
            // The values live on in memory for the run.
            t.change();
            Autoconfig::WriteProgramInteger("JPGOption", 80);
            EXPECT_EQ(Autoconfig::ReadProgramInteger("JPGOption", 95), 80);
            store->SaveAll();
        }
        struct stat after {};
        ASSERT_EQ(lstat(c.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QDir(QFileInfo(IniPath()).path()).removeRecursively();
        QFile::remove(QString::fromStdString(organisation));
    }
    prompts.expectSettled();
}

TEST_F(AutoconfigTest, ABoxAboutARestoredValueNamesTheSettingItCameFrom)
{
    consoletest::ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    WriteIni("[TestForm]\nED_Text_Text=99999999999\n");
    TestForm t;
    // As the record tab's frame limit checks its text.
    t.events->Add(t.edit, FormEvent::Change, [&](QObject*) {
        bool ok = false;
        t.edit->text().toInt(&ok);
        if (!ok)
            ShowError("'" + t.edit->text().toStdString() + "' is not a valid integer value");
    });
    auto store = Store(t.form.get());
    EXPECT_EQ(prompts.takeMessages(),
              std::vector<std::string>{"'99999999999' is not a valid integer value\r\n\r\nSetting: ED_Text_Text in "
                                       "[TestForm] of '" +
                                       IniPath().toStdString() + "'"});
    // Outside a load the box is as it was.
    t.edit->setText("12x");
    EventTable::Of(t.form.get())->Fire(t.edit, FormEvent::Change);
    EXPECT_EQ(prompts.takeMessages(), std::vector<std::string>{"'12x' is not a valid integer value"});
    prompts.expectSettled();
}

}  // namespace

#include "AutoconfigTest.moc"
