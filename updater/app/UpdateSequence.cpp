#include "updater/app/UpdateSequence.h"

#include "updater/app/CommandLine.h"
#include "updater/chain/ChainConfig.h"
#include "updater/chain/MemFile.h"
#include "updater/chain/TapDriver.h"
#include "updater/common/LastErrorText.h"
#include "updater/common/PlayerInterface.h"
#include "updater/common/Progress.h"
#include "updater/jtag/JtagPort.h"
#include "updater/vxf/VXFReader.h"

#include <exception>
#include <memory>

namespace trv::upd {
namespace {

constexpr int kExitFailure = -1;

// A phase failure carries the text its box shows.
struct PhaseFailure {
    std::string message;
};

const char* VersionResultText(int result)
{
    switch (result) {
        case VXF_ERR_BLOCK_MISSING:
            return "Firmware block(s) missing - File might be for different TRV-04 grabber";
        case VXF_ERR_CHECKSUM:
            return "Firmware block checksum error";
        case VXF_ERR_ACCESS:
            return "Error accessing fimrware file";
        case VXF_ERR_NO_MEMORY:
            return "Out of memory processing firmware file";
        default:
            return "Invalid result code (Internal error)";
    }
}

void CheckText()
{
    if (!LastErrorText().empty())
        throw PhaseFailure{LastErrorText()};
}

void CheckResult(int result, const char* fallback)
{
    if (result != 0)
        throw PhaseFailure{LastErrorText().empty() ? std::string(fallback) : LastErrorText()};
    CheckText();
}

// The program-wide state one run sets up, cleared again on every way out.
struct RunState {
    std::unique_ptr<VXFReader> reader;
    // A run starts with the TAP model in Test-Logic-Reset, as a new process.
    RunState() { TapDriver::SetState(RESET); }
    ~RunState()
    {
        CloseCurrentPort(kPinWordRelease);
        SetPackageSource(nullptr, 0);
        SetProgressHandle(0);
        SetPortAddress(-1, -1, -1);
    }
};

void RunPhases(const UpdaterOptions& o, VXFReader& reader)
{
    const auto devType = static_cast<std::uint32_t>(o.devTypeId);
    PostProgress(FUPD_TOTAL_WEIGHT, 97);
    ClearLastErrorText();
    SetPortAddress(o.bus, o.slot, o.function);

    PostProgress(FUPD_PHASE_PORT_CHECK, 1);
    OpenCurrentPort();
    CloseCurrentPort(kPinWordPortCheck);
    CheckText();

    PostProgress(FUPD_PHASE_CONFIGURE, 14);
    const char* const jrunArgs[] = {"jrunner", ".cdf"};
    CheckResult(jrun_main(2, jrunArgs), "jrun_main resulted an error");

    PostProgress(FUPD_PHASE_PROGRAM, 80);
    std::unique_ptr<std::uint8_t[]> jam;
    std::uint32_t jamSize = 0;
    if (reader.ReadBlockData(devType, VXF_BLOCK_JAM, jam, jamSize) != VXF_OK)
        throw PhaseFailure{"Failed to read .JAM data"};
    const char* const jamArgs[] = {"jamplay", "-aprogram", ".jam"};
    CheckResult(RunPlayer(3, jamArgs, jam.get(), jamSize), "jam_main resulted an error");
    jam.reset();

    PostProgress(FUPD_PHASE_RECONFIGURE, 1);
    CheckResult(jrun_pulse_nconfig(2, jrunArgs), "jrun_pulse_nconfig resulted an error");

    PostProgress(FUPD_PHASE_RELEASE, 1);
    OpenCurrentPort();
    CloseCurrentPort(kPinWordRelease);
    CheckText();
}

int Run(int argc, const char* const argv[], const ErrorBox& box, RunState& state)
{
    UpdaterOptions o;
    if (!ParseCommandLine(argc, argv, o)) {
        box(LastErrorText() + kUsageText);
        return kExitFailure;
    }
    SetProgressHandle(o.progressHandle);

    PostProgress(FUPD_STARTED, 0);
    try {
        state.reader = std::make_unique<VXFReader>(o.packagePath);
    } catch (const VxfError& e) {
        PostProgress(FUPD_INVALID_FILE, 0);
        box(std::string("Invalid firmware file:\r\n\r\n") + e.what());
        return kExitFailure;
    }
    const auto devType = static_cast<std::uint32_t>(o.devTypeId);
    const std::uint32_t order[] = {VXF_BLOCK_CDF, VXF_BLOCK_JAM, VXF_BLOCK_RBF};
    std::int32_t packed[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::uint16_t build = 0;
        std::uint8_t major = 0, minor = 0;
        const int result = state.reader->GetBlockVersion(devType, order[i], build, major, minor);
        if (result != VXF_OK) {
            PostProgress(FUPD_INVALID_FILE, 0);
            box(std::string("Invalid firmware file:\r\n\r\n") + VersionResultText(result));
            return kExitFailure;
        }
        packed[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(build) << 16 | major << 8 | minor);
    }
    PostProgress(FUPD_JAM_VERSION, packed[1]);
    PostProgress(FUPD_CDF_VERSION, packed[0]);
    PostProgress(FUPD_RBF_VERSION, packed[2]);
    if (o.versionOnly)
        return 0;

    SetPackageSource(state.reader.get(), devType);
    try {
        RunPhases(o, *state.reader);
    } catch (const PhaseFailure& f) {
        PostProgress(FUPD_FAILED, 0);
        box(f.message);
        return kExitFailure;
    } catch (const std::exception& e) {
        PostProgress(FUPD_FAILED, 0);
        box(e.what());
        return kExitFailure;
    }
    PostProgress(FUPD_DONE, 0);
    return 0;
}

}  // namespace

int RunUpdater(int argc, const char* const argv[], const ErrorBox& box)
{
    try {
        RunState state;
        return Run(argc, argv, box, state);
    } catch (const std::exception& e) {
        box(e.what());
    } catch (...) {
        box("Unknown exception");
    }
    return kExitFailure;
}

}  // namespace trv::upd
