#pragma once
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QFontMetrics;
class QHeaderView;
class QMenu;
class QScrollBar;

namespace trv::console {

// A read-only list of text rows in columns, drawn by hand so that hundreds of
// thousands of rows cost nothing until they are visible. It owns no header
// and no scroll bar: the owner's header decides which columns show, in which
// order and how wide (sections are matched to columns by caption), and the
// owner's vertical scroll bar's value is the first row shown.
class TextGrid final : public QWidget {
    Q_OBJECT

public:
    // Called on every selection with the row (-1 for none) and its data word.
    using SelectHandler = std::function<void(int row, uintptr_t data)>;

    TextGrid(QWidget* parent, QMenu* popup, QScrollBar* scrollBar, QHeaderView* header);
    ~TextGrid() override;

    // Column names separated by CR LF; a row's cells are in this order.
    void SetColumns(const QString& names);
    // Appends a row whose cells are separated by CR LF; returns its index.
    int AddLine(const QString& text, QColor textColour, QColor backColour, uintptr_t data);
    void Clear();
    // Nothing is drawn and the scroll bar is left alone until the outermost
    // EndUpdate, which repaints once.
    void BeginUpdate();
    void EndUpdate();
    // An index outside the rows selects none. Notifies even when unchanged.
    void Select(int row);
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // 0 for an index outside the rows.
    uintptr_t GetData(int row) const;
    // The row's text as added; empty for an index outside the rows.
    QString LineText(int row) const;
    int Selected() const { return selected_; }
    void ScrollIntoView(int row);
    void UpdateScrollBar();
    void SetOnSelect(SelectHandler handler) { onSelect_ = std::move(handler); }

    int RowHeight() const { return rowHeight_; }
    // Width of " ..." in the grid's font: the narrowest a section may be.
    int EllipsisWidth() const { return ellipsisWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HeaderResize();
    void SectionResize(int logicalIndex, int newSize);
    void SetWidths(int width);
    int ParentClientWidth() const;
    int PageRows() const;
    QFont DrawingFont() const;

    std::vector<QString> lines_;
    std::vector<uint32_t> marks_;
    std::vector<QColor> fgColours_;
    std::vector<QColor> bgColours_;
    std::vector<uintptr_t> rowData_;
    QPointer<QHeaderView> header_;
    QPointer<QMenu> popup_;
    QPointer<QScrollBar> scrollBar_;
    int updateLock_ = 0;
    bool scrollReset_ = false;
    QString fontName_ = QStringLiteral("Tahoma");
    QStringList columnNames_;
    int rowHeight_ = 13;
    int ellipsisWidth_ = 20;
    std::vector<int> columnMap_;
    int selected_ = -1;
    QColor backColour_ = Qt::white;
    QColor textColour_ = Qt::black;
    QColor markBackColour_ = QColor(0, 128, 0);
    QColor markTextColour_ = Qt::white;
    SelectHandler onSelect_;
};

// The longest start of `cell` that, followed by "...", fits into `space`
// pixels, with the "..." appended; just "..." when no character fits. A cell
// that fits whole comes back unchanged.
QString ShortenCell(const QFontMetrics& metrics, const QString& cell, int space);

}  // namespace trv::console
