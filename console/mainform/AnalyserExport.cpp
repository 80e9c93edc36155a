// The hand-off of frames to the outside analyser (menu Tools > Quorvel Export).
#include "console/mainform/AnalyserExport.h"
#include "console/mainform/TConsoleMainForm.h"

namespace trv::console {

void TConsoleMainForm::QuorvelExportClick(QObject*) {}

void TConsoleMainForm::CheckAnalyserExportEnd() {}

bool TConsoleMainForm::GatherExportFrame(FrameDescriptor&)
{
    return false;
}

void TConsoleMainForm::LaunchAnalyser() {}

}  // namespace trv::console
