// The control window and the engine: connecting once the engine is ready,
// disconnecting before it stops, and the engine's posted notifications.
#include <QAction>
#include <QTimer>

#include "console/forms/Application.h"
#include "console/forms/Prompts.h"
#include "console/mainform/AnalyserExport.h"
#include "console/mainform/CompareTab.h"
#include "console/mainform/RecordTab.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/preferences/TPreferences.h"
#include "console/eventlog/TEventLog.h"
#include "console/video/TVideo.h"
#include "console/mainform/ControlEngine.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/core/CoreNotify.h"
#include "engine/core/GuiDispatcher.h"
#include "engine/records/FrameDescriptor.h"
#include "platform/ipc/Refusals.h"

namespace trv::console {
namespace {

// Reasons of a failed analyser export, by its error code.
std::string ExportFailureText(intptr_t code)
{
    switch (code) {
        case EXPORT_ERR_DEPTH:
            return "Video colordepth is invalid - Export supported for 24 bpp or less only.";
        case EXPORT_ERR_FORMAT_CHANGED:
            return "Invalid video format or video format changed during data gathering.";
        case EXPORT_ERR_LAUNCH:
            return "Couldn't start Quorvel analyzer application.";
        default:
            return "System error.";
    }
}

}  // namespace

ControlConnections TConsoleMainForm::Connections()
{
    ControlConnections c;
    c.video = {0xFFFFFFFFull, &TConsoleMainForm::OnVideoStatusChanged, this};
    c.audio = {~uint64_t{0}, &RecordTab::OnAudioStatusChanged, record_};
    c.compareResults = [this] { compare_->OnCompareResults(); };
    c.compareSizeMismatch = [this] { compare_->OnCompareStopped(); };
    c.gather = [this](FrameDescriptor& frame) { return GatherExportFrame(frame); };
    c.gatherEnd = [this] { LaunchAnalyser(); };
    return c;
}

void TConsoleMainForm::OnEngineReady()
{
    // The window may be on its way out; the shutdown handles the engine then.
    if (shuttingDown_)
        return;
    if (!engine_.EngineReady()) {
        // The library's own reason, when it refused a folder or shared object
        // (another user's, a link), tells the user what to do about it.
        const std::string reason = trv::ipc::LastRefusal();
        ShowError("TRV Console capture engine initialization error.\r\n\r\n" +
                  (reason.empty() ? std::string() : reason + ".\r\n\r\n") + "The program will now terminate");
        EndApplication();
        return;
    }
    engine_.Connect(Connections());
    if (forms_.eventLog)
        forms_.eventLog->AttachEventGrabber(forms_.eventLogEngine);
    if (forms_.preferences)
        forms_.preferences->AttachEngine(forms_.settingsSink);
    if (forms_.video)
        forms_.video->AttachEngine();
    callbacksAttached_ = true;
    engine_.StartWorkers([this] { BuildDeviceList(); });
}

void TConsoleMainForm::DetachEngineCallbacks()
{
    StatusUpdate->stop();
    if (forms_.video)
        forms_.video->SetReferenceListClosure(nullptr);
    if (callbacksAttached_)
        engine_.Disconnect(Connections());
    callbacksAttached_ = false;
    if (ConsoleStatus* status = GetConsoleStatus())
        status->RemoveListener(&TConsoleMainForm::OnConsoleStatusChanged, this);
}

void TConsoleMainForm::WaitForRescan()
{
    if (!rescanRunning_)
        return;
    if (GuiDispatcher* gui = engine_.Gui())
        gui->ServeUntil([this] { return !rescanRunning_.load(); });
}

void TConsoleMainForm::OnCoreNotify(void* data, const AppMessage& message, bool& handled)
{
    auto* self = static_cast<TConsoleMainForm*>(data);
    switch (message.wParam) {
        case CORE_NOTIFY_OPEN_FAILED:
            ShowError(
                "Failed to open requested device\r\nPlease, Make sure the device is not already open in another "
                "application");
            break;
        case CORE_NOTIFY_GRAB_INFO:
            ShowInformation(self->engine_.StopReason());
            break;
        case CORE_NOTIFY_AUDIO_FAILED: {
            const std::string reason = self->engine_.AudioStopReason();
            ShowInformation(reason.empty() ? "Capture stopped because audio capture has failed" : reason);
            break;
        }
        case CORE_NOTIFY_EXPORT_FAILED: {
            // The block's own reason, when it could not be made, tells the
            // user which file is in the way and whose it is.
            const std::string reason = self->ExportFailureReason();
            ShowError("Failed to export video frames\r\n" + ExportFailureText(message.lParam) +
                      (reason.empty() ? std::string() : "\r\n\r\n" + reason + "."));
            self->QuorvelExport->setEnabled(true);
            break;
        }
        case CORE_NOTIFY_PREVIEW_FAILED:
            if (!self->previewFailureReported_) {
                ShowError(
                    "Failed to set-up DirectShow video graph - Video preview will not be available\r\nPlease, try "
                    "re-installing the software to fix this issue.\r\nIf the problem persists, contact Marovek");
                self->previewFailureReported_ = true;
            }
            break;
        default:
            break;
    }
    handled = true;
}

}  // namespace trv::console
