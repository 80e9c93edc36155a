#pragma once
// The whole console in the test's process: a model bench behind the device
// library, the library's waits on paced time, the console started through
// ConsoleApp with scripted prompts, its windows found by objectName.
#include <cstdlib>
#include <memory>
#include <string>

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "console/app/ConsoleApp.h"
#include "console/forms/FormControls.h"
#include "console/forms/TTabControl.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/settings/Autoconfig.h"
#include "console/video/TVideo.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/trvcore/TRVCore.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/console/support/ScriptedPrompts.h"
#include "tests/engine/support/EngineBench.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace shelltest {

using namespace trv::console;

class ShellFixture : public enginetest::EngineBench {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("XDG_CONFIG_HOME");
        iniPath_ = QString::fromLocal8Bit(home ? home : "") + "/Marovek/TRV_Console.ini";
        QFile::remove(iniPath_);
    }
    void TearDown() override
    {
        StopConsole();
        ui_.expectSettled();
        EngineBench::TearDown();
    }

    // Starts the console; the engine's initialisation runs from here on.
    void StartConsole(ConsoleAppOptions options = {})
    {
        options.prompts = &ui_;
        if (!options.checkImaging)
            options.checkImaging = [] { return std::string(); };
        app_ = std::make_unique<ConsoleApp>(std::move(options));
        ui_.onTerminate([this] { app_->EndApplication(); });
        started_ = app_->Start();
    }
    // Starts the console and waits for the device list.
    void StartToList(ConsoleAppOptions options = {})
    {
        StartConsole(std::move(options));
        ASSERT_TRUE(started_);
        ASSERT_TRUE(consoletest::WaitUntil([&] {
            return MainControl<QGroupBox>("GBOX_DevList")->isVisible() && Core().InitFinished();
        })) << "the device list never showed";
    }
    void StopConsole()
    {
        if (app_)
            app_->Shutdown();
        app_.reset();
    }

    TConsoleMainForm& Main() { return *app_->Forms().main; }
    // A control, menu item or timer of the control window by its objectName.
    template <class T>
    T* MainControl(const char* name)
    {
        T* control = FindControl<T>(&Main(), name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    trv::TRVCore& Core() { return *app_->Core(); }
    trv::ConsoleStatus& Status() { return *trv::GetConsoleStatus(); }
    std::string StatusLong() { return MainControl<QLabel>("STB_MainStatus_Panel1")->text().toStdString(); }
    std::string StatusShort() { return MainControl<QLabel>("STB_MainStatus_Panel2")->text().toStdString(); }

    // The radio button of a device by its list index, or of one of its inputs.
    QRadioButton* DeviceRadio(int d) { return Main().findChild<QRadioButton*>(QString("RB_Device%1").arg(d)); }
    QRadioButton* InputRadio(int d, int i)
    {
        return Main().findChild<QRadioButton*>(QString("RB_Input%1_%2").arg(d).arg(i));
    }
    int DeviceOfType(int type)
    {
        for (int d = 0; d < Core().GetDeviceCount(); ++d)
            if (Core().GetDevice(d)->deviceType == type)
                return d;
        return -1;
    }
    // A radio button or check box takes a click on its mark or its text
    // only, so it is clicked on its mark.
    static void Click(QWidget* w)
    {
        bool marked = qobject_cast<QRadioButton*>(w) || w->inherits("QCheckBox");
        QTest::mouseClick(w, Qt::LeftButton, {}, marked ? QPoint(6, w->height() / 2) : w->rect().center());
    }

    // Picks an input and opens it; waits until the device is open.
    void Open(int d, int i)
    {
        Click(InputRadio(d, i));
        ASSERT_TRUE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
        Click(MainControl<QPushButton>("BTN_OpenDev"));
        ASSERT_TRUE(consoletest::WaitUntil([&] { return MainControl<TTabControl>("TC_Tabs")->isVisible(); }))
            << "never opened";
    }
    void CloseDevice()
    {
        Click(MainControl<QPushButton>("BTN_Close"));
        ASSERT_TRUE(consoletest::WaitUntil([&] { return MainControl<QFrame>("PNL_DevNotOpen")->isVisible(); }))
            << "never closed";
    }

    void WriteIni(const std::string& text)
    {
        QDir().mkpath(QFileInfo(iniPath_).path());
        QFile f(iniPath_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.c_str(), static_cast<qint64>(text.size()));
    }

    consoletest::ScriptedPrompts ui_;
    std::unique_ptr<ConsoleApp> app_;
    bool started_ = false;
    QString iniPath_;
};

}  // namespace shelltest
