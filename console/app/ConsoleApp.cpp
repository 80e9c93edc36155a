#include "console/app/ConsoleApp.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

#include "console/app/EngineViews.h"
#include "console/forms/Application.h"
#include "console/forms/Prompts.h"
#include "console/forms/QtGuiDispatcher.h"
#include "console/forms/QtPrompts.h"
#include "console/forms/ScreenSaver.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/preferences/TPreferences.h"
#include "console/about/AboutForm.h"
#include "console/compareresults/CompareErrorsForm.h"
#include "console/edid/TEDID_Edit.h"
#include "console/eventlog/TEventLog.h"
#include "console/firmware/TFirmwareUpdate.h"
#include "console/linkstatus/MetaDataUnit.h"
#include "console/video/TVideo.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/core/Worker.h"
#include "engine/imaging/CheckImageCodecs.h"
#include "engine/trvcore/TRVCore.h"

namespace trv::console {
namespace {

// A shutdown step that fails (a worker that cannot pause is "Thread stuck")
// is said on stderr and the shutdown goes on: nothing is thrown out of it.
template <class Step>
void Quietly(Step&& step) noexcept
{
    try {
        step();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Shutdown: %s\n", e.what());
    } catch (...) {
        std::fputs("Shutdown: unknown error\n", stderr);
    }
}

}  // namespace

ConsoleApp::ConsoleApp(ConsoleAppOptions options) : options_(std::move(options))
{
    if (!options_.checkImaging)
        options_.checkImaging = [] { return CheckImageCodecs(); };
    if (!options_.screenSaver)
        options_.screenSaver = [] { return MakeDesktopScreenSaver(); };
}

ConsoleApp::~ConsoleApp()
{
    Shutdown();
}

GuiDispatcher* ConsoleApp::Gui() const
{
    return gui_.get();
}

void ConsoleApp::EndApplication()
{
    ended_ = true;
    QCoreApplication::exit(0);
}

bool ConsoleApp::Start()
{
    started_ = true;
    // The GUI thread is the one that starts the console.
    gui_ = std::make_unique<QtGuiDispatcher>();
    oldGui_ = SetGuiDispatcher(gui_.get());
    prompts_ = options_.prompts;
    if (!prompts_) {
        ownPrompts_ = std::make_unique<QtPrompts>([] { console::EndApplication(); });
        prompts_ = ownPrompts_.get();
    }
    scopedPrompts_ = std::make_unique<ScopedPrompts>(prompts_);
    oldEnd_ = SetEndApplication([this] { EndApplication(); });

    status_ = new ConsoleStatus;
    SetConsoleStatus(status_);
    if (std::string failure = options_.checkImaging(); !failure.empty()) {
        ShowError(failure);
        SetConsoleStatus(nullptr);
        delete status_;
        status_ = nullptr;
        ended_ = true;
        return false;
    }
    try {
        core_ = new TRVCore(gui_.get(), prompts_);
        previewView_ = std::make_unique<EnginePreview>(core_);
        forms_.video = new TVideo(*previewView_);
        forms_.video->SetShutdown([this] { ShutdownConsole(); });
        settingsView_ = std::make_unique<EngineSettings>(core_);
        forms_.settingsSink = settingsView_.get();
        forms_.preferences = new TPreferences;
        controlsView_ = std::make_unique<EngineControls>(core_);
        EngineControls& controls = *controlsView_;
        new TConsoleMainForm(ControlWindowEngines{controls, controls, controls, controls, controls}, forms_,
                             options_.screenSaver());
        aboutView_ = std::make_unique<EngineAbout>(core_);
        forms_.about = new TAboutBox(*aboutView_);
        forms_.firmware = new TFirmwareUpdate;
        linkStatusView_ = std::make_unique<EngineLinkStatus>(core_);
        forms_.edid = new TEDID_Edit(*linkStatusView_);
        forms_.metaData = new TMetaData(*linkStatusView_);
        eventLogView_ = std::make_unique<EngineEventLog>(core_);
        forms_.eventLogEngine = eventLogView_.get();
        forms_.eventLog = new TEventLog;
        compareView_ = std::make_unique<EngineCompareResults>(core_);
        forms_.compareErrors = new TCompareErrors(*compareView_);
        QCoreApplication::processEvents();
        TConsoleMainForm* main = forms_.main;
        core_->StartInit([main] { main->OnEngineReady(); });
    } catch (...) {
        // Shown as the application's exception box does; the shutdown follows.
        ShowCurrentException();
        ended_ = true;
    }
    return true;
}

void ConsoleApp::Run()
{
    if (ended_)
        return;
    QCoreApplication::exec();
    ended_ = true;
}

void ConsoleApp::Shutdown()
{
    if (!started_ || shutDown_)
        return;
    shutDown_ = true;
    if (core_ && forms_.main) {
        forms_.main->BeginShutdown();
        // A close while the engine still initialises: let the init thread end
        // (its callbacks need this thread) before anything is taken down.
        if (!core_->InitFinished())
            gui_->ServeUntil([this] { return core_->InitFinished(); });
        forms_.main->WaitForRescan();
        if (core_->EngineReady()) {
            Quietly([this] { forms_.main->BTN_CloseClick(nullptr); });
            if (forms_.eventLog)
                Quietly([this] { forms_.eventLog->BTN_StopCaptureClick(); });
            Quietly([this] { forms_.main->DetachEngineCallbacks(); });
            // Bounded: a worker stuck in its step is given up on here.
            core_->StopWorkers();
        }
    }
    // Reverse order of creation; the preview window, last, ends with ShutdownConsole.
    delete forms_.compareErrors;
    compareView_.reset();
    delete forms_.eventLog;
    eventLogView_.reset();
    delete forms_.metaData;
    linkStatusView_.reset();
    delete forms_.edid;
    delete forms_.firmware;
    delete forms_.about;
    aboutView_.reset();
    delete forms_.main;
    controlsView_.reset();
    delete forms_.preferences;
    settingsView_.reset();
    TVideo* video = forms_.video;
    forms_ = ConsoleForms{};
    if (video)
        delete video;
    else
        ShutdownConsole();
    previewView_.reset();

    SetEndApplication(std::move(oldEnd_));
    scopedPrompts_.reset();
    SetGuiDispatcher(oldGui_);
    gui_.reset();
    ownPrompts_.reset();
}

void ConsoleApp::ShutdownConsole()
{
    SetConsoleStatus(nullptr);
    delete status_;
    status_ = nullptr;
    if (core_ && core_->WorkersAbandoned()) {
        // A worker given up on may still reach the engine's records: the
        // engine is kept, only the device library (and with it the shared
        // objects and open sources) goes, when no such worker calls it.
        core_->ReleaseDeviceLibrary();
        KeepUntilExit(std::unique_ptr<TRVCore>(core_));
    } else {
        delete core_;
    }
    core_ = nullptr;
}

}  // namespace trv::console
