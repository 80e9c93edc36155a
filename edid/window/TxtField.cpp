/*
 * Draws the codec's hex view from its own copies of 128-byte blocks, each with an optional
 * snapshot, and highlights the bytes that differ from the snapshot. AddBlock, ClearBlocks, font
 * changes and EndUpdate call FitSize, so the widget's size follows the content and paintEvent only
 * draws. BeginUpdate stops painting until EndUpdate turns it back on, refits and repaints.
 * TextLines builds the same row text that paintEvent lays out.
 */
#include "edid/window/TxtField.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMargin = 6;
// Measured in the regular font to give the widget's width, with a margin added on each side.
constexpr char kRowSample[] = "888  88 88 88 88  88 88 88 88  88 88 88 88  88 88 88 88 ";

QFont Style(QFont font, bool bold)
{
    font.setBold(bold);
    return font;
}

}  // namespace

TxtField::TxtField(QWidget* parent) : QWidget(parent)
{
    setObjectName("TxtField");
    BackgroundColor = palette().color(QPalette::Button);
    ChangedBackgroundColor = palette().color(QPalette::Dark);
    // A small placeholder size, until FitSize sets the real size for the blocks and the font.
    resize(10, 10);
}

void TxtField::SetFontName(const QString& name)
{
    QFont f(name);
    // The new face keeps the current point size; only the family changes.
    f.setPointSizeF(font().pointSizeF());
    // fontconfig may have no face of that name: any fixed-pitch face serves.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    setFont(f);
    FitSize();
}

void TxtField::changeEvent(QEvent* event)
{
    // The width and the line height both come from the font, so a font change refits the widget.
    if (event->type() == QEvent::FontChange)
        FitSize();
    QWidget::changeEvent(event);
}

void TxtField::EndUpdate()
{
    PaintEnabled = 1;
    FitSize();
    update();
}

void TxtField::ClearBlocks()
{
    blocks_.clear();
    FitSize();
    update();
}

void TxtField::AddBlock(const uint8_t* snapshot, const uint8_t* working)
{
    if (!working)
        return;
    Block b;
    // The bytes are copied so that later paints never read the caller's buffer; without a
    // snapshot, no byte of the block is marked.
    std::memcpy(b.Working.data(), working, 128);
    if (snapshot) {
        b.Snapshot.emplace();
        std::memcpy(b.Snapshot->data(), snapshot, 128);
    }
    blocks_.push_back(b);
    FitSize();
    update();
}

bool TxtField::IsMarked(int block, int i) const
{
    // Out-of-range block or byte indices give false rather than reading outside the array.
    if (block < 0 || block >= BlockCount() || i < 0 || i >= 128)
        return false;
    const Block& b = blocks_[static_cast<size_t>(block)];
    return b.Snapshot && (*b.Snapshot)[static_cast<size_t>(i)] != b.Working[static_cast<size_t>(i)];
}

int TxtField::LineHeight() const
{
    // The font's line height, as the text height of "0j" would be.
    return QFontMetrics(Style(font(), false)).height() + 2;
}

QSize TxtField::WantedSize() const
{
    const QFontMetrics metrics(Style(font(), false));
    const int width = metrics.horizontalAdvance(kRowSample) + 2 * kMargin;
    // Ten lines per block, minus the final blank line, plus the margins: one block at line height
    // 16 gives 9*16+12 = 156. With no blocks and line height 18 the result is -6, which is raised
    // to 1.
    const int height = (BlockCount() * 10 - 1) * LineHeight() + 2 * kMargin;
    return {width, height < 0 ? 1 : height};
}

void TxtField::FitSize()
{
    const QSize wanted = WantedSize();
    if (size() != wanted)
        resize(wanted);
}

int TxtField::ColumnX(int j) const
{
    // The row text before byte j: four address digits, two blanks, three
    // characters a byte and one more blank after every fourth.
    const int chars = 6 + 3 * j + j / 4;
    return kMargin + QFontMetrics(Style(font(), false)).horizontalAdvance(QString(chars, QLatin1Char('8')));
}

QString TxtField::Address(int block, int i)
{
    // The address runs on across blocks: byte 16 of block 1 is 144, shown as "0090".
    return QString::asprintf("%.4x", block * 128 + i);
}

std::vector<QString> TxtField::TextLines() const
{
    std::vector<QString> lines;
    for (int b = 0; b < BlockCount(); ++b) {
        lines.push_back(QString::asprintf("Block-%d", b));
        const Block& block = blocks_[static_cast<size_t>(b)];
        for (int row = 0; row < 8; ++row) {
            QString line = Address(b, row * 16) + " ";
            for (int j = 0; j < 16; ++j)
                line += (j % 4 == 0 ? " " : "") + QString::asprintf("%.2x ", block.Working[row * 16 + j]);
            lines.push_back(line);
        }
        lines.emplace_back();
    }
    return lines;
}

void TxtField::paintEvent(QPaintEvent*)
{
    // While painting is off, nothing is drawn at all, not even the background.
    if (!PaintEnabled)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColor);

    const QFont regular = Style(font(), false);
    const QFont bold = Style(font(), true);
    const int h = LineHeight();
    const int ascent = QFontMetrics(regular).ascent();
    int columns[16];
    for (int j = 0; j < 16; ++j)
        columns[j] = ColumnX(j);

    // Each piece of text gets its own background box, h-2 high, so marked bytes show their changed
    // background colour.
    auto text = [&](int x, int y, const QString& s, const QColor& fg, const QColor& bg, const QFont& f) {
        const QFontMetrics m(f);
        painter.fillRect(QRect(x, y, m.horizontalAdvance(s), h - 2), bg);
        painter.setFont(f);
        painter.setPen(fg);
        painter.drawText(x, y + ascent, s);
    };

    int y = kMargin;
    char buffer[32];
    for (int b = 0; b < BlockCount(); ++b) {
        std::snprintf(buffer, sizeof buffer, "Block-%d", b);
        text(kMargin, y, buffer, TextColor, BackgroundColor, bold);
        y += h;
        const Block& block = blocks_[static_cast<size_t>(b)];
        for (int i = 0; i < 128; ++i) {
            const int rowY = y + (i / 16) * h;
            if (i % 16 == 0)
                text(kMargin, rowY, Address(b, i), TextColor, BackgroundColor, regular);
            std::snprintf(buffer, sizeof buffer, "%.2x", block.Working[static_cast<size_t>(i)]);
            if (IsMarked(b, i))
                text(columns[i % 16], rowY, buffer, ChangedTextColor, ChangedBackgroundColor, bold);
            else
                text(columns[i % 16], rowY, buffer, TextColor, BackgroundColor, regular);
        }
        // The header line has already been added, so the eight rows and the blank line bring each
        // block to ten lines.
        y += 9 * h;
    }
}
