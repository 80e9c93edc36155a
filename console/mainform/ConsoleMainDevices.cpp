// The control window's device side: the list of devices and inputs, opening
// and closing, the grab worker's reports and the rescan after a firmware update.
#include <cstring>

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/forms/TTabControl.h"
#include "console/mainform/CompareTab.h"
#include "console/mainform/LvdsTab.h"
#include "console/mainform/RecordTab.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/settings/Autoconfig.h"
#include "console/edid/TEDID_Edit.h"
#include "console/eventlog/TEventLog.h"
#include "console/firmware/TFirmwareUpdate.h"
#include "console/linkstatus/MetaDataUnit.h"
#include "console/video/TVideo.h"
#include "console/mainform/ControlEngine.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/core/CoreNotify.h"
#include "engine/core/UiThread.h"
#include "engine/records/GrabState.h"
#include "engine/trvcore/Descriptors.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

// Sets or clears one console state flag. It does nothing when there is no console status object,
// so callers need not check for one.
void SetState(int id, bool on)
{
    if (ConsoleStatus* status = GetConsoleStatus()) {
        if (on)
            status->Set(id);
        else
            status->Clear(id);
    }
}

// Gives the caption "product [serial]". Radio text built from it is stored as "LastDevice" when a
// device opens and compared with it on the next build, so changing this format means the
// remembered device no longer matches.
QString DeviceCaption(const DeviceDescriptor& d)
{
    return QString::fromLatin1(d.productName) + " [" + QString::fromLatin1(d.serialNumber) + "]";
}

}  // namespace

// Builds one radio button per device, each followed by an indented panel holding that device's
// input radios. It then checks the device and input whose captions were saved by the last
// successful open. With no devices it shows only a message, with Open and Update hidden.
void TConsoleMainForm::BuildDeviceList()
{
    int count = engine_.GetDeviceCount();
    if (count == 0) {
        ShowDevicePanel("No devices found ...", false, true);
        BTN_OpenDev->setVisible(false);
        BTN_UpdateFW->setVisible(false);
        LB_OpenMessage->setText("You might need to restart the system");
        return;
    }
    ShowDevicePanel("", true, true);
    const std::string lastDevice = Autoconfig::ReadProgramString("LastDevice", "");
    const std::string lastInput = Autoconfig::ReadProgramString("LastInput", "");
    // The layout ends with a stretch, and new widgets go just above it. For example, on a fresh
    // layout that holds only the stretch, at starts at 0: device 0 goes to 0, its panel to 1,
    // device 1 to 2, and so on.
    int at = devList_->count() - 1;  // before the closing stretch
    // Radio buttons exclude each other only among their own kind: the
    // devices, and the inputs of one device.
    auto* devices = new QButtonGroup(GBOX_DevList);
    for (int d = 0; d < count; ++d) {
        const DeviceDescriptor* device = engine_.GetDevice(d);
        auto* radio = new QRadioButton(DeviceCaption(*device), GBOX_DevList);
        radio->setObjectName(QString("RB_Device%1").arg(d));
        // Tags hold negated indices (device 2 gets -2), and the click handlers negate them back.
        // The panel carries the same tag as its device, so an input's parent tag tells which
        // device the input belongs to.
        SetTag(radio, -d);
        radio->setFocusPolicy(Qt::StrongFocus);
        devices->addButton(radio);
        devList_->insertWidget(at++, radio);
        radio->show();
        deviceRadios_.push_back(radio);
        // If two devices share a caption, each match overwrites selection_ and the button group
        // unchecks the earlier one, so the last match wins.
        if (radio->text().toStdString() == lastDevice) {
            radio->setChecked(true);
            BTN_UpdateFW->setEnabled(true);
            selection_.deviceIndex = d;
            selection_.deviceCaption = lastDevice;
            selection_.rememberedDeviceRadio = radio;
        }
        events_->Add(radio, FormEvent::Click, [this](QObject* sender) { OnDeviceRadioClick(sender); });

        QFrame* panel = MakePanel(GBOX_DevList, "", PanelAlign::Top);
        panel->setObjectName(QString("PNL_Inputs%1").arg(d));
        SetTag(panel, -d);
        panel->setFocusPolicy(Qt::NoFocus);
        // Each input group is exclusive only inside one device's panel. OnInputRadioClick unchecks
        // inputs of the other devices by hand.
        auto* inputGroup = new QButtonGroup(panel);
        auto* inputs = new QVBoxLayout(panel);
        inputs->setContentsMargins(20, 0, 0, 0);
        inputs->setSpacing(0);
        devList_->insertWidget(at++, panel);
        panel->show();
        for (int i = 0; i < device->InputCount(); ++i) {
            auto* input = new QRadioButton(QString::fromLatin1(device->inputs[i].name), panel);
            input->setObjectName(QString("RB_Input%1_%2").arg(d).arg(i));
            SetTag(input, -i);
            inputGroup->addButton(input);
            inputs->addWidget(input);
            input->show();
            inputRadios_.push_back(input);
            // An input is restored only under the device radio that was just checked. When that
            // device's firmware needs an update, Open stays disabled and the message label says
            // why.
            if (radio->isChecked() && input->text().toStdString() == lastInput) {
                input->setChecked(true);
                if (!ShowFirmwareState(device))
                    BTN_OpenDev->setEnabled(true);
                selection_.inputIndex = i;
                selection_.inputCaption = lastInput;
            }
            events_->Add(input, FormEvent::Click, [this](QObject* sender) { OnInputRadioClick(sender); });
        }
    }
    // Lay the new buttons out now, so they have their places at once.
    devList_->activate();
    if (forms_.video)
        forms_.video->show();
}

// The device index comes back from the negated tag. Inputs on other devices' panels are unchecked,
// while a checked input on this device's own panel stays checked.
void TConsoleMainForm::OnDeviceRadioClick(QObject* button)
{
    auto* radio = static_cast<QRadioButton*>(button);
    selection_.deviceIndex = -TagOf(radio);
    selection_.deviceCaption = radio->text().toStdString();
    for (QRadioButton* input : inputRadios_)
        if (TagOf(input->parent()) != TagOf(radio))
            SetRadioChecked(input, false);
    UpdateOpenButtons();
}

// Because input groups are per panel, every other input in the whole list is unchecked by hand
// here. If the owning device is not yet checked, it is checked and its click handler runs, so
// selection_.deviceIndex follows the input.
void TConsoleMainForm::OnInputRadioClick(QObject* button)
{
    auto* radio = static_cast<QRadioButton*>(button);
    selection_.inputIndex = -TagOf(radio);
    selection_.inputCaption = radio->text().toStdString();
    SetRadioChecked(radio, true);
    for (QRadioButton* input : inputRadios_)
        if (input != radio)
            SetRadioChecked(input, false);
    for (QRadioButton* device : deviceRadios_)
        if (TagOf(device) == TagOf(radio->parent()) && !device->isChecked()) {
            // Checking a device's button selects it as its click does.
            SetRadioChecked(device, true);
            OnDeviceRadioClick(device);
        }
    UpdateOpenButtons();
}

// Open needs a checked input and no pending firmware update. Update is enabled whenever Open is,
// or whenever any device is checked. For example, with a device checked, no input checked and
// current firmware, Open is off and Update is on.
void TConsoleMainForm::UpdateOpenButtons()
{
    bool inputChosen = false;
    for (QRadioButton* input : inputRadios_)
        inputChosen = inputChosen || input->isChecked();
    bool deviceChosen = false;
    for (QRadioButton* device : deviceRadios_)
        deviceChosen = deviceChosen || device->isChecked();
    const DeviceDescriptor* device = engine_.GetDevice(selection_.deviceIndex);
    bool updateNeeded = ShowFirmwareState(device);
    BTN_OpenDev->setEnabled(inputChosen && !updateNeeded);
    BTN_UpdateFW->setEnabled(BTN_OpenDev->isEnabled() || deviceChosen);
}

// A null device counts as needing no update. The label is cleared when no update is needed, which
// replaces any earlier text in it.
bool TConsoleMainForm::ShowFirmwareState(const DeviceDescriptor* device)
{
    bool needed = device && device->firmwareUpdateNeeded;
    LB_OpenMessage->setText(needed ? "Incompatible firmware version. Update required" : "");
    return needed;
}

// Both buttons stay disabled while the open runs. They come back through ReturnToDeviceList or the
// source-open report.
void TConsoleMainForm::BTN_OpenDevClick(QObject*)
{
    if (forms_.video)
        forms_.video->PrepareForOpen();
    int result = engine_.SelectInput(selection_.deviceIndex, selection_.inputIndex);
    BTN_OpenDev->setEnabled(false);
    BTN_UpdateFW->setEnabled(false);
    SetState(CONSOLE_STATE_OPENING, true);
    SetState(CONSOLE_STATE_WAITING, false);
    SetState(CONSOLE_STATE_NO_SIGNAL, true);
    // Nothing was selected, so no worker will report: back to the list as
    // after a failed open.
    if (result < 0)
        ReturnToDeviceList();
}

// The failure notice posted here reaches OnCoreNotify, which shows the "Failed to open requested
// device" error. The closing UpdateOpenButtons then narrows the unconditional enables to what the
// current selection allows.
void TConsoleMainForm::ReturnToDeviceList()
{
    SetState(CONSOLE_STATE_OPENING, false);
    SetState(CONSOLE_STATE_READY, false);
    SetState(CONSOLE_STATE_WAITING, true);
    BTN_OpenDev->setEnabled(true);
    BTN_UpdateFW->setEnabled(true);
    ShowOpenDeviceName("No Device Open");
    LB_DevOpenName->setEnabled(false);
    BTN_Close->setEnabled(false);
    engine_.PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_OPEN_FAILED, 0);
    UpdateOpenButtons();
}

// Called with the form as data. changed says which grab flags moved and state holds their present
// values. Each flag is tested on its own, so one call can handle several transitions, and the
// record tab sees draining first and the end-of-capture check last.
void TConsoleMainForm::OnVideoStatusChanged(void* data, const std::string&, uint64_t changed, uint64_t state)
{
    auto* self = static_cast<TConsoleMainForm*>(data);
    ControlEngine& engine = self->engine_;
    auto formatText = [&engine] { return QString::fromStdString(engine.GetFormatText()); };

    self->record_->OnDrainingChanged(changed, state);
    // Acts only when the open-failed flag rises, not when it falls.
    if ((changed & GRAB_STATE_OPEN_FAILED) && (state & GRAB_STATE_OPEN_FAILED))
        self->ReturnToDeviceList();
    // Both edges matter here. A rise finishes the open, and a fall hides the tabs and tool actions
    // and brings the device list back.
    if (changed & GRAB_STATE_SOURCE_OPEN) {
        if (state & GRAB_STATE_SOURCE_OPEN) {
            self->OnDeviceOpened();
        } else {
            self->TC_Tabs->setVisible(false);
            self->TC_Tabs->setEnabled(false);
            for (QAction* a : {self->EDIDEditor1, self->MetaData1, self->EventLog1, self->QuorvelExport})
                a->setEnabled(false);
            self->BTN_Close->setEnabled(false);
            SetState(CONSOLE_STATE_WAITING, true);
            SetState(CONSOLE_STATE_READY, false);
            SetState(CONSOLE_STATE_NO_SIGNAL, false);
            self->PNL_DevNotOpen->setVisible(true);
            self->BTN_OpenDev->setEnabled(true);
            self->BTN_UpdateFW->setEnabled(true);
            self->UpdateOpenButtons();
        }
    }
    // On a rising format change, the save formats are refilled for the new bits per pixel.
    if ((changed & GRAB_STATE_FORMAT_CHANGED) && (state & GRAB_STATE_FORMAT_CHANGED)) {
        self->record_->FillSaveFormatList(engine.BitsPerPixel());
        self->LB_VideoFormat->setText(formatText());
    }
    if (changed & GRAB_STATE_SIGNAL) {
        self->LB_VideoFormat->setText(formatText());
        // No-signal is raised exactly when the signal flag is clear.
        SetState(CONSOLE_STATE_NO_SIGNAL, !(state & GRAB_STATE_SIGNAL));
    }
    if (changed & GRAB_STATE_RECORDING)
        self->record_->OnRecordingStateChanged(changed, state);
    if (changed & GRAB_STATE_LIVE) {
        self->LB_VideoFormat->setText(formatText());
        if (state & GRAB_STATE_LIVE)
            self->record_->FillRecordRateList();
    }
    self->record_->CheckEndOfCapture(state);
}

// The captions are saved here, only after a successful open, so a failed open never becomes the
// remembered choice.
void TConsoleMainForm::OnDeviceOpened()
{
    Autoconfig::WriteProgramString("LastDevice", selection_.deviceCaption);
    Autoconfig::WriteProgramString("LastInput", selection_.inputCaption);
    PNL_DevNotOpen->setVisible(false);
    ShowOpenDeviceName(QString::fromStdString(selection_.deviceCaption + " / " + selection_.inputCaption));
    LB_DevOpenName->setEnabled(true);
    BTN_Close->setEnabled(true);
    TC_Tabs->setVisible(true);
    TC_Tabs->setEnabled(true);
    TC_Tabs->SetTabIndex(0);
    // TC_TabsChange is called directly so the visible page matches tab 0 at once.
    TC_TabsChange(TC_Tabs);
    SetState(CONSOLE_STATE_OPENING, false);
    SetState(CONSOLE_STATE_READY, true);
    SetState(CONSOLE_STATE_NO_SIGNAL, true);
    engine_.EnableCapture();
    // The link-status window first loses any old device. ApplyDeviceType gives it the new one, but
    // only for LVDS and EDID-capable types.
    if (forms_.metaData)
        forms_.metaData->SetDevice(nullptr);
    const DeviceDescriptor* device = engine_.GetDevice(selection_.deviceIndex);
    ApplyDeviceType(device ? device->deviceType : 0);
    // The Crop tab is appended after ApplyDeviceType's SetTabs call, because SetTabs would replace
    // the whole tab list.
    if (Autoconfig::ReadProgramInteger("enable_crop", 0) != 0) {
        QStringList tabs = TC_Tabs->TabTexts();
        tabs << "Crop";
        TC_Tabs->SetTabTexts(tabs);
    }
}

// A missing descriptor arrives as type 0, which is neither LVDS nor EDID-capable. That gives two
// tabs and all four tool actions disabled.
void TConsoleMainForm::ApplyDeviceType(int deviceType)
{
    const bool lvds =
        deviceType == DEVICE_TYPE_LVDS || deviceType == CARD_TYPE_LVDS_ARRAY2 || deviceType == CARD_TYPE_LVDS_ARRAY4;
    const bool edidCard = deviceType == DEVICE_TYPE_HDMI_DVI || deviceType == DEVICE_TYPE_DP;
    SetTabs(lvds ? QStringList{"Record", "Frame Compare", "LVDS"} : QStringList{"Record", "Frame Compare"});
    EDIDEditor1->setEnabled(edidCard);
    MetaData1->setEnabled(lvds || edidCard);
    EventLog1->setEnabled(edidCard);
    QuorvelExport->setEnabled(lvds || edidCard);
    if (lvds) {
        // With a null sender, the LVDS tab pushes its current pin mapping and sync source to the
        // newly opened device.
        lvds_->BTN_ApplyLVDSMappingClick(nullptr);
        lvds_->CB_SyncSourceChange(nullptr);
    }
    if ((lvds || edidCard) && forms_.metaData) {
        forms_.metaData->SetDevice(engine_.GetDevice(selection_.deviceIndex));
        const InputDescriptor* input = engine_.SelectedInput();
        forms_.metaData->SetStatusText(input ? input->name : "");
    }
}

// Refuses while shared resources are in use. Otherwise it stops any recording or compare before
// the device closes, so neither runs on a closed source. Only the name label is reset here; the
// panel and buttons return in OnVideoStatusChanged's branch for a dropped source-open flag.
void TConsoleMainForm::BTN_CloseClick(QObject*)
{
    if (engine_.SharedResourcesInUse()) {
        ShowError("Can't close device - Shared resources still in use");
        return;
    }
    if (record_->IsRecording())
        record_->BTN_RecStopClick(nullptr);
    if (compare_->CompareRuns())
        compare_->BTN_StopFrameCompareClick(nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{forms_.edid, forms_.metaData, forms_.eventLog})
        if (w)
            w->hide();
    engine_.CloseDevice();
    ShowOpenDeviceName("No Device Open");
    LB_DevOpenName->setEnabled(false);
}

void TConsoleMainForm::BTN_UpdateFWClick(QObject*)
{
    if (!forms_.firmware)
        return;
    forms_.firmware->SetDevice(engine_.GetDevice(selection_.deviceIndex));
    // A rescan follows only when the firmware dialog is accepted.
    if (CurrentPrompts()->ShowModal(*forms_.firmware) == QDialog::Accepted)
        StartDeviceRescan();
}

// The list and buttons stay hidden until OnRescanDone runs. The last callback clears
// rescanRunning_, which is the flag WaitForRescan serves events on.
void TConsoleMainForm::StartDeviceRescan()
{
    ShowDevicePanel("Please wait...", false, false);
    SetState(CONSOLE_STATE_RESCANNING, true);
    rescanRunning_ = true;
    UiThread::StartDetached(
        "_RescanDevs", [this] { return RescanDevices(); }, [this] { OnRescanDone(); },
        [this] { rescanRunning_ = false; });
}

// Re-probes card 0 and then cards 1 to cardCount-1, and re-reads their versions into the engine's
// descriptors. Card c maps to cards[c-1], and the loop also stops at the end of cards. It always
// returns false.
bool TConsoleMainForm::RescanDevices()
{
    for (int d = 0; d < engine_.GetDeviceCount(); ++d) {
        // The engine's records: the list is hidden while the rescan writes them.
        auto* device = const_cast<DeviceDescriptor*>(engine_.GetDevice(d));
        TRVAPI_Device_GetCardInfo(device->index, 0, CARD_INFO_REPROBE, 0, nullptr);
        for (int c = 1; c < device->cardCount; ++c)
            TRVAPI_Device_GetCardInfo(device->index, c, CARD_INFO_REPROBE, 0, nullptr);
        TRVAPI_Device_GetCardInfo(device->index, 0, CARD_INFO_FPGA_VERSION, 4, &device->fpgaVersion);
        TRVAPI_Device_GetCardInfo(device->index, 0, CARD_INFO_FIRMWARE_VERSION, 4, &device->firmwareVersion);
        int32_t versionOk = 0;
        // firmwareUpdateNeeded changes only when the query succeeds; after a failed query the old
        // value stays.
        if (TRVAPI_Device_GetCardInfo(device->index, 0, CARD_INFO_VERSION_OK, 4, &versionOk) == 0)
            device->firmwareUpdateNeeded = versionOk == 0;
        for (int c = 1; c < device->cardCount && c - 1 < static_cast<int>(device->cards.size()); ++c) {
            CardDescriptor& card = device->cards[c - 1];
            TRVAPI_Device_GetCardInfo(device->index, c, CARD_INFO_FPGA_VERSION, 4, &card.fpgaVersion);
            TRVAPI_Device_GetCardInfo(device->index, c, CARD_INFO_FIRMWARE_VERSION, 4, &card.firmwareVersion);
        }
    }
    return false;
}

// UpdateOpenButtons re-reads firmwareUpdateNeeded, so a device whose update succeeded can be
// opened again.
void TConsoleMainForm::OnRescanDone()
{
    ShowDevicePanel("", true, true);
    SetState(CONSOLE_STATE_RESCANNING, false);
    UpdateOpenButtons();
}

}  // namespace trv::console
