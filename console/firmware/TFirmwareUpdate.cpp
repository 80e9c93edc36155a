#include "console/firmware/TFirmwareUpdate.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "console/firmware/FirmwarePackages.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/settings/Autoconfig.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/core/UiThread.h"
#include "engine/trvcore/Descriptors.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

constexpr const char* kConfirmUpdate =
    "Updating the firmware can take up to 10 minutes.\r\nTRV Console may appear non responsive during the update "
    "procedure.\r\n\r\nAre you sure you wish to proceed?";
constexpr const char* kDpReminder =
    "Don't forget to update the DP firmware with Quenfor\r\n\r\nYou can install Quenfor from the DP Software package";

// The error box of each failure code; any code not listed is a plain failure.
constexpr struct {
    int code;
    const char* text;
} kUpdateFailures[] = {
    {ERR_FILE_NOT_FOUND, "Update failed: Failed to open firmware file"},
    {ERR_EXECUTABLE_NOT_FOUND, "Update failed: Updater software not found"},
    {ERR_SERVICE_DRIVER_MISSING,
     "Update failed: Service device driver not installed.\r\n\r\nPlease, Restart your system.\r\nIf the problem "
     "persists, try re-installing TRV Software Package."},
    {ERR_FIRMWARE_UPDATE_TIMEOUT, "Update failed: Update timed out"},
    {ERR_NO_SUCH_DEVICE, "Update failed: Device not found"},
};

// The marquee moves one step per tick.
constexpr int kMarqueeTickMs = 100;
constexpr int kMarqueeStep = 5;

// A fixed-size text field of the card, which need not end in a NUL.
QString CardText(const char* text, size_t size)
{
    return QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, size)));
}

UiPrompts& Boxes()
{
    return *CurrentPrompts();
}

}  // namespace

TFirmwareUpdate::TFirmwareUpdate(QWidget* parent)
    : QDialog(parent), events_(new EventTable(this)), updateCall_(TRVAPI_Device_UpdateFirmware)
{
    setObjectName("FirmwareUpdate");
    SetTag(this, 1);
    setWindowTitle("Firmware Update");
    BuildControls();
}

TFirmwareUpdate::~TFirmwareUpdate()
{
    if (updateThread_)
        updateThread_->WaitFor();
}

void TFirmwareUpdate::SetUpdateCall(UpdateCall call)
{
    updateCall_ = call ? std::move(call) : UpdateCall(TRVAPI_Device_UpdateFirmware);
}

void TFirmwareUpdate::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);
    auto label = [this, top](const char* name, const char* caption) {
        auto* l = MakeControl<QLabel>(this, name);
        l->setText(caption);
        top->addWidget(l);
        return l;
    };
    LB_DeviceSelect = label("LB_DeviceSelect", "");
    LB_TRVModel = label("LB_TRVModel", "Model: -Unkown-");
    LB_CurrentFW = label("LB_CurrentFW", "Current Version: -Unkown-");
    LB_ReqFW = label("LB_ReqFW", "Required Version: -Unknown-");
    LB_UpdateFromFile = label("LB_UpdateFromFile", "Update from file:");

    auto* fileRow = new QHBoxLayout;
    ED_UpdateFromFile = MakeControl<QLineEdit>(this, "ED_UpdateFromFile");
    ED_UpdateFromFile->setMinimumWidth(380);
    BTN_BrowseUpdate = MakeControl<QPushButton>(this, "BTN_BrowseUpdate");
    BTN_BrowseUpdate->setText("...");
    BTN_BrowseUpdate->setFixedWidth(32);
    fileRow->addWidget(ED_UpdateFromFile, 1);
    fileRow->addWidget(BTN_BrowseUpdate);
    top->addLayout(fileRow);
    LB_NewFirmwareVer = label("LB_NewFirmwareVer", "New Firmware Version: -");

    PNL_UpdateProcess = MakePanel(this, "PNL_UpdateProcess", PanelAlign::None);
    auto* panelRows = new QVBoxLayout(PNL_UpdateProcess);
    auto* updatingText = MakeControl<QLabel>(PNL_UpdateProcess, "LB_Updating");
    updatingText->setText("Updating ...");
    PB_UpdateProcess = MakeControl<QProgressBar>(PNL_UpdateProcess, "PB_UpdateProcess");
    PB_UpdateProcess->setRange(0, 100);
    PB_UpdateProcess->setTextVisible(false);
    panelRows->addWidget(updatingText);
    panelRows->addWidget(PB_UpdateProcess);
    PNL_UpdateProcess->setVisible(false);
    top->addWidget(PNL_UpdateProcess);
    auto* marquee = new QTimer(PNL_UpdateProcess);
    marquee->setInterval(kMarqueeTickMs);
    connect(marquee, &QTimer::timeout, PB_UpdateProcess,
            [bar = PB_UpdateProcess] { bar->setValue((bar->value() + kMarqueeStep) % (bar->maximum() + 1)); });
    marquee_ = marquee;

    auto* buttons = new QHBoxLayout;
    BTN_Upgrade = MakeControl<QPushButton>(this, "BTN_Upgrade");
    BTN_Upgrade->setText("Update");
    BTN_Upgrade->setEnabled(false);
    BTN_Close = MakeControl<QPushButton>(this, "BTN_Close");
    BTN_Close->setText("Close");
    buttons->addStretch(1);
    buttons->addWidget(BTN_Upgrade);
    buttons->addWidget(BTN_Close);
    top->addLayout(buttons);
    top->activate();

    events_->Add(ED_UpdateFromFile, FormEvent::Change, Handler(this, &TFirmwareUpdate::ED_UpdateFromFileChange));
    events_->Add(BTN_BrowseUpdate, FormEvent::Click, Handler(this, &TFirmwareUpdate::BTN_BrowseUpdateClick));
    events_->Add(BTN_Upgrade, FormEvent::Click, Handler(this, &TFirmwareUpdate::BTN_UpgradeClick));
    events_->Add(BTN_Close, FormEvent::Click, Handler(this, &TFirmwareUpdate::BTN_CloseClick));
}

void TFirmwareUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised dialog is no new showing.
    if (!event->spontaneous())
        FormShow();
}

void TFirmwareUpdate::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void TFirmwareUpdate::reject()
{
    if (updating_)
        return;
    QDialog::reject();
}

void TFirmwareUpdate::FormShow()
{
    autoconfig_ = Autoconfig::ForForm(this);
    validColor_ = static_cast<TColor>(Autoconfig::ReadProgramInteger("ValidInputColor", static_cast<int>(clWindow)));
    invalidColor_ =
        static_cast<TColor>(Autoconfig::ReadProgramInteger("InvalidInputColor", static_cast<int>(clWindow)));
    // Only a package checked in this showing, for this device, can be sent.
    BTN_Upgrade->setEnabled(false);
    packageTypeId_ = -1;

    auto enableFileControls = [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{LB_UpdateFromFile, ED_UpdateFromFile, BTN_BrowseUpdate})
            w->setEnabled(on);
    };
    if (!device_) {
        enableFileControls(false);
        return;
    }
    LB_DeviceSelect->setText(CardText(device_->productName, sizeof device_->productName) + " [" +
                             CardText(device_->serialNumber, sizeof device_->serialNumber) + "]:");
    const FirmwareModel model = ModelOfDeviceType(device_->deviceType);
    LB_TRVModel->setText(model.text);
    packageTypeId_ = model.packageTypeId;
    const auto current = static_cast<uint32_t>(device_->fpgaVersion);
    const auto required = static_cast<uint32_t>(device_->expectedFpgaVersion);
    LB_CurrentFW->setText(QString::fromStdString("Current Version: " + VersionText(current)));
    LB_ReqFW->setText(QString::fromStdString("Required Version: " + VersionText(required)));
    enableFileControls(packageTypeId_ != -1);
    if (packageTypeId_ == -1)
        return;
    SearchPackage();
}

void TFirmwareUpdate::SearchPackage()
{
    const auto required = static_cast<uint32_t>(device_->expectedFpgaVersion);
    const std::string folder = FirmwareFolder();
    const std::string found = FindCompatiblePackage(folder, packageTypeId_, required);
    if (!found.empty()) {
        ED_UpdateFromFile->setText(QString::fromStdString(found));
        ED_UpdateFromFileChange(nullptr);
        return;
    }
    const std::string question = "No compatible firmware files located in folder\n'" + folder +
                                 "/'\nRequired version is " + VersionText(required) +
                                 "\n\nWould you like to download firmware file?";
    if (Boxes().AskYesNo(PromptIcon::Warning, question))
        Boxes().OpenUrl(kDownloadPage);
}

void TFirmwareUpdate::SetEditColor(TColor color)
{
    SetFieldColor(ED_UpdateFromFile, color);
}

void TFirmwareUpdate::ED_UpdateFromFileChange(QObject*)
{
    const std::string path = ED_UpdateFromFile->text().toStdString();
    const bool exists = IsRegularFile(path);
    LB_NewFirmwareVer->setEnabled(exists);
    // Update waits for the package check to pass; a version mismatch is only
    // a warning.
    BTN_Upgrade->setEnabled(false);
    if (!exists) {
        SetEditColor(invalidColor_);
        return;
    }
    PackageVersion version;
    try {
        version = ReadPackageVersion(path, packageTypeId_);
    } catch (const std::exception& e) {
        SetEditColor(invalidColor_);
        ShowError(e.what());
        return;
    }
    const auto required = static_cast<uint32_t>(device_ ? device_->expectedFpgaVersion : 0);
    if (!MatchesRequired(version, required)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "The file contains an incompatible firmware version\n\nRequired Version %d.%d.%d <> File "
                      "Version %d.%d.%d",
                      static_cast<int>(required & 0xFF), static_cast<int>((required >> 8) & 0xFF),
                      static_cast<int>((required >> 16) & 0xFF), version.major, version.minor, version.build);
        Boxes().ShowMessage(PromptIcon::Warning, text);
    }
    SetEditColor(validColor_);
    LB_NewFirmwareVer->setText(
        QString("File Firmware Version: %1.%2.%3").arg(version.major).arg(version.minor).arg(version.build));
    BTN_Upgrade->setEnabled(device_ != nullptr);
}

void TFirmwareUpdate::BTN_BrowseUpdateClick(QObject*)
{
    FileRequest request;
    request.title = "Open";
    request.folder = Autoconfig::ReadProgramString("LastFirmwareDir", FirmwareFolder());
    request.filters = {FileFilter{"TRV Firmware Files", {"*.vxf"}}};
    const std::optional<FileChoice> choice = Boxes().ChooseOpenFile(request);
    if (!choice)
        return;
    Autoconfig::WriteProgramString("LastFirmwareDir", std::filesystem::path(choice->path).parent_path().string());
    ED_UpdateFromFile->setText(QString::fromStdString(choice->path));
    ED_UpdateFromFileChange(nullptr);
}

void TFirmwareUpdate::SetUpdating(bool idle)
{
    if (ConsoleStatus* status = GetConsoleStatus()) {
        if (idle)
            status->Clear(CONSOLE_STATE_FW_UPDATE);
        else
            status->Set(CONSOLE_STATE_FW_UPDATE);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{ED_UpdateFromFile, LB_UpdateFromFile, LB_CurrentFW, LB_ReqFW, LB_TRVModel,
                                         BTN_BrowseUpdate, BTN_Close, LB_DeviceSelect, LB_NewFirmwareVer, BTN_Upgrade})
        w->setEnabled(idle);
    updating_ = !idle;
    setEnabled(idle);
}

void TFirmwareUpdate::ShowProgress(bool on)
{
    PB_UpdateProcess->setValue(0);
    PNL_UpdateProcess->setVisible(on);
    if (on)
        marquee_->start();
    else
        marquee_->stop();
}

void TFirmwareUpdate::BTN_UpgradeClick(QObject*)
{
    if (!device_ || updateThread_)
        return;
    if (!Boxes().AskYesNo(PromptIcon::Question, kConfirmUpdate))
        return;
    updateCard_ = device_->index;
    updatePath_ = ED_UpdateFromFile->text().toStdString();
    SetUpdating(false);
    ShowProgress(true);
    updateThread_ = std::make_unique<UiThread>(
        "_FW_Update", [this] { return UpdateStep(); }, [this] { OnUpdateFinished(); });
}

bool TFirmwareUpdate::UpdateStep()
{
    resultCode_.store(1);
    resultCode_.store(updateCall_(updateCard_, updatePath_.c_str()));
    return false;
}

void TFirmwareUpdate::OnUpdateFinished()
{
    ShowProgress(false);
    SetUpdating(true);
    ED_UpdateFromFile->clear();
    ED_UpdateFromFileChange(nullptr);
    // Closed once this callback has returned: the hide waits for the worker,
    // which is still waiting for this callback.
    QMetaObject::invokeMethod(
        this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection);
}

void TFirmwareUpdate::BTN_CloseClick(QObject*)
{
    reject();
}

void TFirmwareUpdate::ReportResult()
{
    const int code = resultCode_.load();
    if (code == 0) {
        ShowInformation("Update completed succesffully");
        if (device_ && device_->deviceType == DEVICE_TYPE_DP)
            ShowInformation(kDpReminder);
        return;
    }
    for (const auto& row : kUpdateFailures)
        if (row.code == code) {
            ShowError(row.text);
            return;
        }
    ShowError("Update failed");
}

void TFirmwareUpdate::FormHide()
{
    if (updateThread_) {
        ReportResult();
        updateThread_->WaitFor();
        updateThread_.reset();
    }
    // Saves the dialog's place.
    autoconfig_.reset();
}

}  // namespace trv::console
