#include "console/eventlog/TextGrid.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>

namespace trv::console {

QString ShortenCell(const QFontMetrics& metrics, const QString& cell, int space)
{
    if (metrics.horizontalAdvance(cell) <= space)
        return cell;
    // The widths of the starts grow with their length, so the longest start
    // that fits is found by halving.
    int fits = 0;
    int tooLong = static_cast<int>(cell.size());
    while (tooLong - fits > 1) {
        const int mid = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(cell.left(mid) + QStringLiteral("...")) <= space)
            fits = mid;
        else
            tooLong = mid;
    }
    return cell.left(fits) + QStringLiteral("...");
}

TextGrid::TextGrid(QWidget* parent, QMenu* popup, QScrollBar* scrollBar, QHeaderView* header)
    : QWidget(parent), header_(header), popup_(popup), scrollBar_(scrollBar)
{
    // Paint covers every pixel, so the background is never erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    columnMap_.assign(static_cast<size_t>(header_->count()), -1);
    header_->installEventFilter(this);
    connect(header_, &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { SectionResize(logical, newSize); });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { update(); });
}

TextGrid::~TextGrid()
{
    // Nothing may paint or touch the scroll bar while the rows go.
    updateLock_ = 1;
    if (header_)
        header_->removeEventFilter(this);
}

void TextGrid::SetColumns(const QString& names)
{
    columnNames_ = names.split(QStringLiteral("\r\n"));
    update();
}

int TextGrid::AddLine(const QString& text, QColor textColour, QColor backColour, uintptr_t data)
{
    const size_t index = lines_.size();
    lines_.push_back(text);
    fgColours_.push_back(textColour);
    if (fgColours_.size() != index + 1)
        throw std::logic_error("AddLine: Mismatching index Lines <> FgCol");
    bgColours_.push_back(backColour);
    if (bgColours_.size() != index + 1)
        throw std::logic_error("AddLine: Mismatching index Lines <> BgCol");
    marks_.push_back(0);
    if (marks_.size() != index + 1)
        throw std::logic_error("AddLine: Mismatching index Lines <> Hilight");
    rowData_.push_back(data);
    if (rowData_.size() != index + 1)
        throw std::logic_error("AddLine: Mismatching index Lines <> Data");
    UpdateScrollBar();
    update();
    return static_cast<int>(index);
}

void TextGrid::Clear()
{
    lines_.clear();
    fgColours_.clear();
    bgColours_.clear();
    marks_.clear();
    rowData_.clear();
    Select(-1);
    UpdateScrollBar();
    update();
}

void TextGrid::BeginUpdate()
{
    ++updateLock_;
}

void TextGrid::EndUpdate()
{
    if (--updateLock_ == 0) {
        update();
        UpdateScrollBar();
    }
}

void TextGrid::Select(int row)
{
    uintptr_t data = 0;
    if (row >= 0 && row < LineCount()) {
        selected_ = row;
        data = rowData_[static_cast<size_t>(row)];
    } else {
        selected_ = -1;
    }
    if (onSelect_)
        onSelect_(selected_, data);
    update();
}

uintptr_t TextGrid::GetData(int row) const
{
    return row >= 0 && row < LineCount() ? rowData_[static_cast<size_t>(row)] : 0;
}

QString TextGrid::LineText(int row) const
{
    return row >= 0 && row < LineCount() ? lines_[static_cast<size_t>(row)] : QString();
}

int TextGrid::PageRows() const
{
    return height() / rowHeight_;
}

void TextGrid::ScrollIntoView(int row)
{
    if (row == -1)
        return;
    if (scrollBar_->value() >= row)
        scrollBar_->setValue(row);
    const int k = PageRows();
    if (row >= scrollBar_->value() + k)
        scrollBar_->setValue(row - k + 1);
}

void TextGrid::UpdateScrollBar()
{
    if (updateLock_)
        return;
    const int rows = LineCount();
    if (height() < rows * rowHeight_) {
        // The first row shown runs up to one past the last full page, as the
        // bar's range ends at the row count with a page of k rows.
        scrollReset_ = false;
        const int k = PageRows();
        scrollBar_->setRange(0, std::max(0, rows - k + 1));
        scrollBar_->setPageStep(std::max(1, k - 2));
    } else if (!scrollReset_) {
        scrollBar_->setValue(0);
        scrollBar_->setRange(0, 0);
        scrollBar_->setPageStep((height() + rowHeight_ - 1) / rowHeight_);
        scrollReset_ = true;
    }
}

QFont TextGrid::DrawingFont() const
{
    QFont f(fontName_);
    f.setPixelSize(rowHeight_);
    return f;
}

void TextGrid::paintEvent(QPaintEvent*)
{
    if (updateLock_ || !header_)
        return;
    const int sections = header_->count();
    if (sections > static_cast<int>(columnMap_.size()))
        columnMap_.assign(static_cast<size_t>(sections), -1);
    const QAbstractItemModel* model = header_->model();
    for (int j = 0; j < sections; ++j) {
        const QString caption =
            model ? model->headerData(header_->logicalIndex(j), Qt::Horizontal).toString() : QString();
        columnMap_[static_cast<size_t>(j)] = -1;
        for (int c = 0; c < columnNames_.size(); ++c)
            if (columnNames_[c].compare(caption, Qt::CaseInsensitive) == 0) {
                columnMap_[static_cast<size_t>(j)] = c;
                break;
            }
    }

    QPainter painter(this);
    painter.setFont(DrawingFont());
    const QFontMetrics metrics = painter.fontMetrics();
    ellipsisWidth_ = metrics.horizontalAdvance(QStringLiteral(" ..."));
    const QColor selBack = palette().color(QPalette::Highlight);
    const QColor selText = palette().color(QPalette::HighlightedText);

    const int visibleRows = (height() + rowHeight_ - 1) / rowHeight_;
    const int first = scrollBar_ ? scrollBar_->value() : 0;
    QStringList cells;
    for (int v = 0; v < visibleRows; ++v) {
        const int r = first + v;
        QColor fg = textColour_;
        QColor bg = backColour_;
        cells.clear();
        if (r < LineCount()) {
            const size_t i = static_cast<size_t>(r);
            cells = lines_[i].split(QStringLiteral("\r\n"));
            if (r == selected_) {
                fg = selText, bg = selBack;
            } else if (marks_[i]) {
                fg = markTextColour_, bg = markBackColour_;
            } else {
                fg = fgColours_[i], bg = bgColours_[i];
            }
        }
        const QRect row(0, v * rowHeight_, width(), rowHeight_);
        painter.fillRect(row, bg);
        painter.setPen(fg);
        for (int j = 0; j < sections; ++j) {
            const int column = columnMap_[static_cast<size_t>(j)];
            if (column < 0 || column >= cells.size())
                continue;
            const int logical = header_->logicalIndex(j);
            const int left = header_->sectionPosition(logical);
            const int size = header_->sectionSize(logical);
            // Drawn clipped to its section, so a section too narrow even for
            // "..." never spills into the next one.
            const QString text = ShortenCell(metrics, cells[column], size - 4);
            painter.drawText(QRect(left + 2, row.top(), size - 2, rowHeight_), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    const int end = header_->length();
    if (end < width())
        painter.fillRect(QRect(end, 0, width() - end, height()), backColour_);
}

void TextGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateScrollBar();
}

void TextGrid::keyPressEvent(QKeyEvent* event)
{
    const int k = PageRows();
    const int c = std::max(1, event->count());
    const int last = LineCount() - 1;
    int row;
    switch (event->key()) {
        case Qt::Key_PageUp:
            row = std::max(0, selected_ - k * c);
            break;
        case Qt::Key_PageDown:
            row = std::min(last, selected_ + k * c);
            break;
        case Qt::Key_Up:
            row = std::max(0, selected_ - c);
            break;
        case Qt::Key_Down:
            row = std::min(last, selected_ + c);
            break;
        default:
            event->accept();
            return;
    }
    Select(row);
    ScrollIntoView(selected_);
    event->accept();
}

void TextGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int y = static_cast<int>(event->position().y());
        Select(y / rowHeight_ + (scrollBar_ ? scrollBar_->value() : 0));
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void TextGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && popup_)
        popup_->popup(mapToGlobal(event->position().toPoint()));
    event->accept();
}

bool TextGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the header is being destroyed it is no header any more.
    if (event->type() == QEvent::Resize && watched == header_)
        HeaderResize();
    return QWidget::eventFilter(watched, event);
}

int TextGrid::ParentClientWidth() const
{
    // Inside a scroll area the grid's parent is the wide content; the client
    // is the area's viewport around it.
    QWidget* parent = parentWidget();
    if (!parent)
        return width();
    QWidget* viewport = parent->parentWidget();
    if (viewport && qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()))
        return viewport->width();
    return parent->width();
}

void TextGrid::SetWidths(int w)
{
    BeginUpdate();
    if (width() != w)
        resize(w, height());
    if (header_->width() != w)
        header_->resize(w, header_->height());
    EndUpdate();
}

void TextGrid::HeaderResize()
{
    SetWidths(std::max(header_->width(), ParentClientWidth() - 1));
}

void TextGrid::SectionResize(int logicalIndex, int newSize)
{
    if (newSize < ellipsisWidth_) {
        header_->resizeSection(logicalIndex, ellipsisWidth_);
        return;  // the resize above comes back here with the new width
    }
    SetWidths(std::max(header_->length(), ParentClientWidth() - 1));
}

}  // namespace trv::console
