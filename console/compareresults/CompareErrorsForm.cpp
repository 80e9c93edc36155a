#include "console/compareresults/CompareErrorsForm.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/settings/Autoconfig.h"

namespace trv::console {
namespace {

constexpr char kNotShown[] = "--";
constexpr char kNoCrcUnit[] = "The card counted no frame: it has no on-board CRC compare unit";
const char* const kRowCaptions[] = {"Failed Red / Cr", "Failed Green / Y", "Failed Blue / Cb", "Failed total",
                                    "Checked total"};

QLabel* Caption(QWidget* parent, const char* text, std::vector<QLabel*>& group, const char* name = "")
{
    auto* label = MakeControl<QLabel>(parent, name);
    label->setText(text);
    label->setEnabled(false);
    group.push_back(label);
    return label;
}

// A value label wide enough for its longest text, so the dialog keeps its size.
QLabel* Value(QWidget* parent, const char* name, const char* widest, std::vector<QLabel*>& group)
{
    QLabel* label = Caption(parent, kNotShown, group, name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest));
    return label;
}

constexpr char kWidestCount[] = "999999 M";
constexpr char kWidestBits[] = "000000000000";

void Show(QLabel* label, const std::string& text)
{
    label->setText(QString::fromStdString(text));
}

}  // namespace

TCompareErrors::TCompareErrors(CompareResultsSource& engine, QWidget* parent)
    : QDialog(parent), events_(new EventTable(this)), engine_(engine)
{
    setObjectName("CompareErrors");
    SetTag(this, 1);
    setWindowTitle("Frame compare errors");

    GB_CRC = MakeControl<QGroupBox>(this, "GB_CRC");
    GB_CRC->setTitle(" Frame compare results (On-board CRC) ");
    auto* crc = new QGridLayout(GB_CRC);
    crc->addWidget(Caption(GB_CRC, "Frames", crcLabels_), 0, 1, Qt::AlignRight);
    LB_CRC_FailR = Value(GB_CRC, "LB_CRC_FailR", kWidestCount, crcLabels_);
    LB_CRC_FailG = Value(GB_CRC, "LB_CRC_FailG", kWidestCount, crcLabels_);
    LB_CRC_FailB = Value(GB_CRC, "LB_CRC_FailB", kWidestCount, crcLabels_);
    LB_CRC_FailTotal = Value(GB_CRC, "LB_CRC_FailTotal", kWidestCount, crcLabels_);
    LB_CRC_Total = Value(GB_CRC, "LB_CRC_Total", kWidestCount, crcLabels_);
    QLabel* crcValues[] = {LB_CRC_FailR, LB_CRC_FailG, LB_CRC_FailB, LB_CRC_FailTotal, LB_CRC_Total};
    for (int row = 0; row < 5; ++row) {
        crc->addWidget(Caption(GB_CRC, kRowCaptions[row], crcLabels_), row + 1, 0);
        crc->addWidget(crcValues[row], row + 1, 1);
    }

    GB_PixelCompare = MakeControl<QGroupBox>(this, "GB_PixelCompare");
    GB_PixelCompare->setTitle(" Pixel Compare results ");
    auto* pixel = new QGridLayout(GB_PixelCompare);
    pixel->addWidget(Caption(GB_PixelCompare, "Frames", pixelLabels_), 0, 1, Qt::AlignRight);
    pixel->addWidget(Caption(GB_PixelCompare, "Pixels", pixelLabels_), 0, 2, Qt::AlignRight);
    QLabel* bitsCaption = Caption(GB_PixelCompare, "Bit Pattern", pixelLabels_);
    bitsCaption->setToolTip("MSB Aligned");
    pixel->addWidget(bitsCaption, 0, 3, Qt::AlignRight);
    LB_PIXC_FailR_Frames = Value(GB_PixelCompare, "LB_PIXC_FailR_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_FailG_Frames = Value(GB_PixelCompare, "LB_PIXC_FailG_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_FailB_Frames = Value(GB_PixelCompare, "LB_PIXC_FailB_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_FailTotal_Frames = Value(GB_PixelCompare, "LB_PIXC_FailTotal_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_Total_Frames = Value(GB_PixelCompare, "LB_PIXC_Total_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_FailPixR_Frames = Value(GB_PixelCompare, "LB_PIXC_FailPixR_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_FailPixG_Frames = Value(GB_PixelCompare, "LB_PIXC_FailPixG_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_FailPixB_Frames = Value(GB_PixelCompare, "LB_PIXC_FailPixB_Frames", kWidestCount, pixelLabels_);
    LB_PIXC_FailBitsR_Frames = Value(GB_PixelCompare, "LB_PIXC_FailBitsR_Frames", kWidestBits, pixelLabels_);
    LB_PIXC_FailBitsG_Frames = Value(GB_PixelCompare, "LB_PIXC_FailBitsG_Frames", kWidestBits, pixelLabels_);
    LB_PIXC_FailBitsB_Frames = Value(GB_PixelCompare, "LB_PIXC_FailBitsB_Frames", kWidestBits, pixelLabels_);
    QLabel* pixelRows[5][3] = {
        {LB_PIXC_FailR_Frames, LB_PIXC_FailPixR_Frames, LB_PIXC_FailBitsR_Frames},
        {LB_PIXC_FailG_Frames, LB_PIXC_FailPixG_Frames, LB_PIXC_FailBitsG_Frames},
        {LB_PIXC_FailB_Frames, LB_PIXC_FailPixB_Frames, LB_PIXC_FailBitsB_Frames},
        {LB_PIXC_FailTotal_Frames, nullptr, nullptr},
        {LB_PIXC_Total_Frames, nullptr, nullptr},
    };
    for (int row = 0; row < 5; ++row) {
        pixel->addWidget(Caption(GB_PixelCompare, kRowCaptions[row], pixelLabels_), row + 1, 0);
        for (int column = 0; column < 3; ++column)
            if (pixelRows[row][column])
                pixel->addWidget(pixelRows[row][column], row + 1, column + 1);
    }

    BTN_SaveCounters = MakeControl<QPushButton>(this, "BTN_SaveCounters");
    BTN_SaveCounters->setText("Save");
    BTN_SaveCounters->setToolTip("Save the currently show comparison results to a file");
    BTN_SaveCounters->setAutoDefault(false);
    events_->Add(BTN_SaveCounters, FormEvent::Click, [this](QObject* sender) { BTN_SaveCountersClick(sender); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BTN_SaveCounters);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GB_CRC);
    layout->addWidget(GB_PixelCompare);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TCompareErrors::~TCompareErrors() = default;

void TCompareErrors::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TCompareErrors::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TCompareErrors::FormShow()
{
    if (!config_)
        config_ = std::make_unique<Autoconfig>(this, true, 1, 1000, kConsoleStoreName, INITYPE_REGISTRY);
}

void TCompareErrors::FormHide()
{
    if (config_)
        config_->SaveAll();
}

void TCompareErrors::Refresh()
{
    const CompareSnapshot results = engine_.ReadCompareResults();
    CompareSections now = SectionsShown(results.selectedDeviceType, modes_);
    // Counts of a card without the unit would read as frames that passed.
    now.crc = now.crc && !results.crcUnitSilent;
    const QString why = results.crcUnitSilent ? QString(kNoCrcUnit) : QString();
    GB_CRC->setToolTip(why);
    for (QLabel* label : crcLabels_)
        label->setToolTip(why);
    if (now.pixel != shown_.pixel) {
        shown_.pixel = now.pixel;
        for (QLabel* label : pixelLabels_)
            label->setEnabled(now.pixel);
    }
    if (now.crc != shown_.crc) {
        shown_.crc = now.crc;
        for (QLabel* label : crcLabels_)
            label->setEnabled(now.crc);
    }
    ShowPixel(shown_.pixel, results.pixel);
    ShowCrc(shown_.crc, results.crc);
}

void TCompareErrors::ShowPixel(bool on, const PixelCompareCounters& c)
{
    const std::pair<QLabel*, uint64_t> counts[] = {
        {LB_PIXC_FailR_Frames, c.framesFailedRed},      {LB_PIXC_FailG_Frames, c.framesFailedGreen},
        {LB_PIXC_FailB_Frames, c.framesFailedBlue},     {LB_PIXC_FailTotal_Frames, c.framesFailedTotal},
        {LB_PIXC_Total_Frames, c.framesCheckedTotal},   {LB_PIXC_FailPixR_Frames, c.pixelsFailedRed},
        {LB_PIXC_FailPixG_Frames, c.pixelsFailedGreen}, {LB_PIXC_FailPixB_Frames, c.pixelsFailedBlue},
    };
    const std::pair<QLabel*, uint16_t> bits[] = {
        {LB_PIXC_FailBitsR_Frames, c.failingBitsRed},
        {LB_PIXC_FailBitsG_Frames, c.failingBitsGreen},
        {LB_PIXC_FailBitsB_Frames, c.failingBitsBlue},
    };
    for (const auto& [label, value] : counts)
        Show(label, on ? FormatCount(value) : kNotShown);
    for (const auto& [label, value] : bits)
        Show(label, on ? FormatBitPattern(value, 12) : kNotShown);
}

void TCompareErrors::ShowCrc(bool on, const CrcCompareCounters& c)
{
    const std::pair<QLabel*, int32_t> counts[] = {
        {LB_CRC_FailR, c.failedRed},       {LB_CRC_FailG, c.failedGreen},  {LB_CRC_FailB, c.failedBlue},
        {LB_CRC_FailTotal, c.failedTotal}, {LB_CRC_Total, c.checkedTotal},
    };
    // Sign-extended, as the counters are signed.
    for (const auto& [label, value] : counts)
        Show(label, on ? FormatCount(static_cast<uint64_t>(int64_t{value})) : kNotShown);
}

void TCompareErrors::BTN_SaveCountersClick(QObject*)
{
    Prompts* prompts = CurrentPrompts();
    if (!prompts)
        return;
    FileRequest request;
    request.title = "Save as Comma Separated Values";
    request.folder = Autoconfig::ReadProgramString("LastCompareResultDir", QDir::homePath().toStdString());
    request.filters = {{"Comma Separated Values", {"*.CSV"}}};
    request.defaultExtension = "CSV";
    const std::optional<FileChoice> choice = prompts->ChooseSaveFile(request);
    if (!choice)
        return;
    const QString path = QString::fromStdString(choice->path);
    Autoconfig::WriteProgramString("LastCompareResultDir", QFileInfo(path).absolutePath().toStdString());

    // Written beside the old file and renamed over it, so a failed save keeps
    // it. Unbuffered, so that a failing write is seen before the rename.
    const std::string csv = CompareResultsCsv(shown_, engine_.ReadCompareResults());
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                       file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
                       file.commit();
    if (!saved)
        ShowError("Failed to create file");
}

bool TCompareErrors::FormCloseQuery() const
{
    return BTN_SaveCounters->isEnabled();
}

void TCompareErrors::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TCompareErrors::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}

}  // namespace trv::console
