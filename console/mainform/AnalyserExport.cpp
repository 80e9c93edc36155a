// The hand-off of frames to the outside analyser (menu Tools > Quorvel Export):
// eight live frames into a shared-memory block, then the analyser started
// with the block's size, and the block held until the analyser is done.
#include "console/mainform/AnalyserExport.h"

#include <optional>
#include <sys/stat.h>

#include <QAction>
#include <QSettings>

#include "console/export/AnalyserChildren.h"
#include "console/forms/Prompts.h"
#include "console/mainform/ControlEngine.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/settings/Autoconfig.h"
#include "engine/core/CoreNotify.h"
#include "engine/records/FrameDescriptor.h"

namespace trv::console {

struct AnalyserExportState {
    std::string analyserPath;
    int colorSpace = COLOR_SPACE_RGB;    // the grab worker's, at the command
    std::unique_ptr<ExportBlock> block;  // fresh for every export
    int error = EXPORT_ERR_MAPPING;
    std::string reason;    // the block's refusal, when it could not be made
    bool running = false;  // the analyser runs and the block is held
    pid_t analyser = 0;
    AnalyserChildren children;
};

namespace {

constexpr char kAnalyserKey[] = "QRVL_Executable";
constexpr char kDefaultAnalyser[] = "/opt/QRVL/QRVL3";
constexpr char kProgramsFolder[] = "/opt";

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Bytes per pixel in the block: 3 for RGB, 2 for YCbCr (packed as UYVY); 0
// for a colour space the analyser does not take.
int BytesPerPixelOf(int colorSpace)
{
    switch (colorSpace) {
        case COLOR_SPACE_RGB:
            return 3;
        case COLOR_SPACE_YCBCR444:
        case COLOR_SPACE_YCBCR422:
            return 2;
        default:
            return 0;
    }
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The installation's value, read-only; missing gives the empty path.
std::string MachineAnalyserPath()
{
    const QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Marovek", "TRV-04");
    return machine.value(kAnalyserKey).toString().toStdString();
}

// Asks the operator for the analyser; none when they cancel.
std::optional<std::string> LocateAnalyser()
{
    Prompts* prompts = CurrentPrompts();
    if (!prompts->AskYesCancel(PromptIcon::Warning,
                               "The Quorvel analyzer software location is not defined or was not found\nWould you "
                               "like to locate it now?"))
        return std::nullopt;
    FileRequest request;
    request.title = "Locate Quorvel Analyzer software";
    request.fileName = "QRVL3";
    request.filters = {{"Quorvel Analyzer application", {"QRVL3", "QRV", "QRVL3.exe", "QRV.exe"}}};
    if (IsFolder(kProgramsFolder))
        request.folder = kProgramsFolder;
    const std::optional<FileChoice> choice = prompts->ChooseOpenFile(request);
    // The dialog accepts existing files only; a name that went away since is a cancel.
    if (!choice || !IsRegularFile(choice->path))
        return std::nullopt;
    return choice->path;
}

}  // namespace

void TConsoleMainForm::QuorvelExportClick(QObject*)
{
    // The grab and save workers exist once the workers have started.
    if (!engine_.WorkersStarted())
        return;
    const int colorSpace = engine_.ColorSpace();
    if (BytesPerPixelOf(colorSpace) == 0) {
        ShowError("This feature is available only with RGB 4:4:4, YCbCr 4:4:4 or YCbCr 4:2:2 video formats");
        return;
    }
    std::string path = Autoconfig::ReadProgramString(kAnalyserKey, kDefaultAnalyser);
    if (!IsRegularFile(path))
        path = MachineAnalyserPath();
    if (!IsRegularFile(path)) {
        const std::optional<std::string> located = LocateAnalyser();
        if (!located)
            return;
        path = *located;
        Autoconfig::WriteProgramString(kAnalyserKey, path);
    }
    if (!exportState_)
        exportState_ = std::make_shared<AnalyserExportState>();
    AnalyserExportState& s = *exportState_;
    s.analyserPath = path;
    s.colorSpace = colorSpace;
    s.block.reset();
    s.error = EXPORT_ERR_MAPPING;
    s.reason.clear();
    engine_.SetSharedResourcesInUse(true);
    engine_.StartExportGather();
    QuorvelExport->setEnabled(false);
}

bool TConsoleMainForm::GatherExportFrame(FrameDescriptor& frame)
{
    if (!exportState_)
        return false;
    AnalyserExportState& s = *exportState_;
    if (!s.block) {
        const int bytesPerPixel = BytesPerPixelOf(frame.colorSpace);
        if (!frame.pixels24 || bytesPerPixel == 0) {
            s.error = EXPORT_ERR_DEPTH;
            return false;
        }
        auto block = std::make_unique<ExportBlock>();
        const int failed = block->Create(frame.width, frame.height, bytesPerPixel);
        if (failed >= 0) {
            s.error = failed;
            s.reason = block->Refusal();
            return false;
        }
        s.block = std::move(block);
    }
    // The first frame too: its colour space is that of the click, or its
    // pixels are not what the block's flags announce.
    if (frame.colorSpace != s.colorSpace || frame.width != s.block->Width() || frame.height != s.block->Height() ||
        !frame.pixels24) {
        s.block.reset();
        s.error = EXPORT_ERR_FORMAT_CHANGED;
        return false;
    }
    s.block->AddFrame(frame.pixels24);
    return !s.block->Full();
}

void TConsoleMainForm::LaunchAnalyser()
{
    if (!exportState_)
        return;
    AnalyserExportState& s = *exportState_;
    if (s.block && s.block->Mapped()) {
        pid_t pid = 0;
        if (s.children.Start(s.analyserPath, s.block->Size(), &pid) == 0) {
            s.analyser = pid;
            s.running = true;
            return;
        }
        s.error = EXPORT_ERR_LAUNCH;
        s.block.reset();
    }
    engine_.SetSharedResourcesInUse(false);
    engine_.PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_EXPORT_FAILED, s.error);
}

std::string TConsoleMainForm::ExportFailureReason() const
{
    return exportState_ ? exportState_->reason : std::string();
}

void TConsoleMainForm::CheckAnalyserExportEnd()
{
    if (!exportState_)
        return;
    AnalyserExportState& s = *exportState_;
    s.children.ReapEnded();
    if (!s.running || !s.block)
        return;
    if (s.block->Finished() || s.children.Ended(s.analyser))
        s.block.reset();
    if (s.block)
        return;
    engine_.SetSharedResourcesInUse(false);
    s.running = false;
    s.analyser = 0;
    QuorvelExport->setEnabled(true);
}

}  // namespace trv::console
