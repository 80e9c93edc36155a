#include "console/about/AboutForm.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/settings/Autoconfig.h"

namespace trv::console {

TAboutBox::TAboutBox(AboutInfoSource& engine, QWidget* parent)
    : QDialog(parent), events_(new EventTable(this)), engine_(engine)
{
    setObjectName("AboutBox");
    SetTag(this, 1);
    setWindowTitle("About");

    Label2 = MakeControl<QLabel>(this, "Label2");
    Label2->setText("TRV Console");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setAlignment(Qt::AlignCenter);
    Label6 = MakeControl<QLabel>(this, "Label6");
    Label3 = MakeControl<QLabel>(this, "Label3");
    for (QLabel* label : {Label6, Label3}) {
        label->setText("--");
        label->setAlignment(Qt::AlignCenter);
    }

    M_Info = MakeControl<QTextEdit>(this, "M_Info");
    M_Info->setReadOnly(true);
    M_Info->setFrameShape(QFrame::NoFrame);
    M_Info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Info->setLineWrapMode(QTextEdit::NoWrap);
    M_Info->setMinimumSize(360, 240);

    Panel1 = MakePanel(this, "Panel1", PanelAlign::Bottom);
    BitBtn1 = MakeControl<QPushButton>(Panel1, "BitBtn1");
    BitBtn1->setText("Close");
    events_->Add(BitBtn1, FormEvent::Click, [this](QObject* sender) { BitBtn1Click(sender); });
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Label6);
    layout->addWidget(M_Info, 1);
    layout->addWidget(Label3);
    layout->addWidget(Panel1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::BitBtn1Click(QObject*)
{
    done(QDialog::Accepted);
}

int TAboutBox::ReadInstVer()
{
    const QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Marovek", "TRV");
    bool ok = false;
    const int value = machine.value("InstVer").toString().toInt(&ok);
    return ok ? value : -1;
}

void TAboutBox::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TAboutBox::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TAboutBox::FormHide()
{
    // Saves the placement.
    config_.reset();
}

void TAboutBox::FormShow()
{
    if (!config_)
        config_ = std::make_unique<Autoconfig>(this, true, 1, 1000, kConsoleStoreName, INITYPE_REGISTRY);
    M_Info->clear();
    QTextCursor cursor(M_Info->document());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    bool first = true;
    for (const std::string& line : AboutLines(ReadInstVer(), GetFileVersionText(), engine_)) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.setBlockFormat(centred);
        cursor.insertText(QString::fromStdString(line));
    }
    M_Info->moveCursor(QTextCursor::Start);
}

}  // namespace trv::console
