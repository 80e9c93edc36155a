#include "console/edid/TEDID_Edit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "console/forms/FormControls.h"
#include "console/settings/Autoconfig.h"
#include "edid/window/ECWindowHooks.h"
#include "engine/core/UiPrompts.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

constexpr int kMaxEdidBlocks = 4;
constexpr int kBlockSize = 128;
constexpr int kMinPulseMs = 5;
constexpr int kMaxPulseMs = 20000;

using Block = std::array<uint8_t, kBlockSize>;

void Box(PromptIcon icon, const std::string& text)
{
    if (UiPrompts* prompts = CurrentUiPrompts())
        prompts->ShowMessage(icon, text);
}

bool ReadBlock(void* handle, int index, Block& block)
{
    block.fill(0);
    return TRVAPI_Property_Get(handle, PROP_EDID_BLOCK_0 + index, kBlockSize, block.data()) == 0;
}

// The text's leading decimal number, 0 when there is none; held within int.
long long LeadingNumber(const QString& text)
{
    long long v = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            break;
        v = std::min<long long>(v * 10 + c.digitValue(), 1LL << 40);
    }
    return v;
}

void OwnerThunk(void* owner, int code, int value, const char* text)
{
    static_cast<TEDID_Edit*>(owner)->OnCodecNotify(code, value, text);
}

}  // namespace

TEDID_Edit::TEDID_Edit(EdidSource& source, QWidget* parent) : QWidget(parent, Qt::Window), source_(source)
{
    setObjectName("EDID_Edit");
    SetTag(this, 1);
    setWindowTitle("EDID Editor");

    PNL_EDID_Edit = MakePanel(this, "PNL_EDID_Edit", PanelAlign::Client);
    Panel1 = MakePanel(this, "Panel1", PanelAlign::Bottom);
    Panel1->setFixedHeight(32);
    CB_AutoHPD = MakeControl<QCheckBox>(Panel1, "CB_AutoHPD", 2);
    CB_AutoHPD->setText("Automatically generate HPD on EDID Write");
    Label2 = MakeControl<QLabel>(Panel1, "Label2");
    Label2->setText("HPD length:");
    ED_HPD_Length = MakeControl<QLineEdit>(Panel1, "ED_HPD_Length", 2);
    ED_HPD_Length->setText("150");
    ED_HPD_Length->setToolTip("Allowed range 5-20000 ms");
    ED_HPD_Length->setFixedWidth(50);
    Label1 = MakeControl<QLabel>(Panel1, "Label1");
    Label1->setText("ms");
    BTN_GenerateHPD = MakeControl<QPushButton>(Panel1, "BTN_GenerateHPD");
    BTN_GenerateHPD->setText("Generate HPD");
    HPD_Timer = new QTimer(this);
    HPD_Timer->setObjectName("HPD_Timer");

    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->addWidget(CB_AutoHPD);
    bar->addStretch(1);
    bar->addWidget(Label2);
    bar->addWidget(ED_HPD_Length);
    bar->addWidget(Label1);
    bar->addWidget(BTN_GenerateHPD);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PNL_EDID_Edit, 1);
    layout->addWidget(Panel1);

    // The frame's minimum of 700 x 500 less its borders.
    setMinimumSize(692, 473);
    resize(692, 473);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(BTN_GenerateHPD, &QPushButton::clicked, this, &TEDID_Edit::BTN_GenerateHPDClick);
    connect(HPD_Timer, &QTimer::timeout, this, &TEDID_Edit::HPD_TimerTimer);
    ED_HPD_Length->installEventFilter(this);
    PNL_EDID_Edit->installEventFilter(this);

    ECRegisterQtWindow();
    codec_ = EC_Create(static_cast<int>(0x80000003u));
    EC_SetOwner(codec_, this, &OwnerThunk);
    EC_SetEditable(codec_, 1);
}

TEDID_Edit::~TEDID_Edit()
{
    settings_.reset();
    EndHpdPulse();
    // The codec's window lives in the panel: it goes before the panel does.
    EC_Destroy(codec_);
    codec_ = nullptr;
}

void TEDID_Edit::showEvent(QShowEvent* event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TEDID_Edit::hideEvent(QHideEvent* event)
{
    FormHide();
    QWidget::hideEvent(event);
}

void TEDID_Edit::closeEvent(QCloseEvent* event)
{
    // Not while the line is held low.
    if (PulseRunning())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TEDID_Edit::FormShow()
{
    if (!settings_)
        settings_ = Autoconfig::ForForm(this);
    if (!embedded_) {
        embedded_ = true;
        EC_SetViewFlags(codec_, EC_VIEW_WRITE_BUTTON | EC_VIEW_READ_BUTTON);
        EC_EmbedInWindow(codec_, PNL_EDID_Edit);
    }
}

void TEDID_Edit::FormHide()
{
    // A hidden window cannot end its pulse later.
    EndHpdPulse();
    settings_.reset();
}

void TEDID_Edit::FormResize()
{
    EC_FitToParent(codec_);
}

bool TEDID_Edit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PNL_EDID_Edit && event->type() == QEvent::Resize)
        FormResize();
    if (watched == ED_HPD_Length) {
        if (event->type() == QEvent::KeyPress) {
            // Digits and control characters only.
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (!text.isEmpty() && !text[0].isDigit() && text[0].unicode() > 27)
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            ED_HPD_LengthExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TEDID_Edit::ED_HPD_LengthExit()
{
    const long long v = LeadingNumber(ED_HPD_Length->text());
    if (v > kMaxPulseMs)
        ED_HPD_Length->setText(QString::number(kMaxPulseMs));
    else if (v < kMinPulseMs)
        ED_HPD_Length->setText(QString::number(kMinPulseMs));
}

bool TEDID_Edit::PulseRunning() const
{
    return HPD_Timer->isActive();
}

void TEDID_Edit::BTN_GenerateHPDClick()
{
    StartHpdPulse(source_.VideoSourceHandle());
}

void TEDID_Edit::StartHpdPulse(void* handle)
{
    const long long length = std::clamp<long long>(LeadingNumber(ED_HPD_Length->text()), kMinPulseMs, kMaxPulseMs);
    // Without an open source the call fails; the pulse then only runs its time.
    TRVAPI_HPD_Low(handle);
    pulseHandle_ = handle;
    BTN_GenerateHPD->setEnabled(false);
    HPD_Timer->setInterval(static_cast<int>(length));
    HPD_Timer->start();
}

void TEDID_Edit::HPD_TimerTimer()
{
    // The line that went low is the one of the source the pulse began on,
    // even when the worker holds another source by now.
    if (pulseHandle_)
        TRVAPI_HPD_High(pulseHandle_);
    pulseHandle_ = nullptr;
    HPD_Timer->stop();
    BTN_GenerateHPD->setEnabled(true);
}

void TEDID_Edit::EndHpdPulse()
{
    if (PulseRunning())
        HPD_TimerTimer();
}

void TEDID_Edit::OnCodecNotify(int code, int value, const char* text)
{
    switch (code & EC_NOTIFY_MASK) {
        case EC_NOTIFY_MESSAGE:
            if (value & EC_MSG_SHOW)
                Box(PromptIcon::Information, text ? text : "");
            break;
        case EC_NOTIFY_WRITE_EDID:
            WriteRequest();
            break;
        case EC_NOTIFY_READ_EDID:
            ReadRequest();
            break;
        default:
            break;
    }
}

void TEDID_Edit::WriteRequest()
{
    UiPrompts* prompts = CurrentUiPrompts();
    // Only a Yes writes; a closed box is a No.
    if (!prompts || !prompts->AskYesNo(PromptIcon::Question,
                                       "This will update the flash-rom EDID block on an TRV-04 frame grabber.\r\n"
                                       "Existing data will be lost -- do you wish to proceed?"))
        return;
    void* h = source_.VideoSourceHandle();
    if (!h) {
        Box(PromptIcon::Error, "No Source is open");
        return;
    }
    EndHpdPulse();

    int capacity = 0;
    Block block;
    while (capacity < kMaxEdidBlocks && ReadBlock(h, capacity, block))
        ++capacity;
    int n = 0;
    EC_GetBlockCount(codec_, &n);
    if (capacity < n) {
        Box(PromptIcon::Error, "Current EDID has " + std::to_string(n) + " Blocks, but the target supports only " +
                                   std::to_string(capacity) + " Blocks.");
        return;
    }
    for (int i = 0; i == 0 || i < n; ++i) {
        block.fill(0);
        if (EC_GetBlock(codec_, i, block.data(), kBlockSize) != kBlockSize) {
            Box(PromptIcon::Error, "Internal error, failed to retrieve block data.");
            return;
        }
        if (TRVAPI_Property_Set(h, PROP_EDID_BLOCK_0 + i, kBlockSize, block.data()) != 0) {
            Box(PromptIcon::Error, "Failed to write block " + std::to_string(i));
            return;
        }
    }
    if (CB_AutoHPD->isChecked())
        StartHpdPulse(h);
    Box(PromptIcon::Information, "Succesfully wrote " + std::to_string(n) + " blocks.");
}

void TEDID_Edit::ReadRequest()
{
    void* h = source_.VideoSourceHandle();
    if (!h) {
        Box(PromptIcon::Error, "Failed to open source");
        return;
    }
    // The card's blocks are read first: without block 0 the operator's
    // edits stay as they are.
    std::vector<Block> blocks(1);
    if (!ReadBlock(h, 0, blocks[0])) {
        Box(PromptIcon::Error, "0 blocks read, 1 blocks expected");
        return;
    }
    const int extensions = blocks[0][126];
    // A block that cannot be read ends the list: the next one would take its
    // index and a later write would put it into the wrong slot.
    for (int i = 1; i < kMaxEdidBlocks && i <= extensions; ++i) {
        Block next;
        if (!ReadBlock(h, i, next))
            break;
        blocks.push_back(next);
    }
    EC_ClearBlocks(codec_);
    int read = 0;
    for (const Block& b : blocks) {
        // Nor may a block the codec refuses leave a gap.
        if (EC_AddBlock(codec_, b.data(), kBlockSize) < 0)
            break;
        ++read;
    }
    if (read != extensions + 1)
        Box(PromptIcon::Error,
            std::to_string(read) + " blocks read, " + std::to_string(extensions + 1) + " blocks expected");
}

}  // namespace trv::console
