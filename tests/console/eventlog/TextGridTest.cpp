#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <vector>

#include "WidgetProbe.h"
#include "console/eventlog/TextGrid.h"

namespace trv::console {
namespace {

constexpr int kRow = 13;

// A grid in a host with the header above it and a scroll bar beside it, as
// the event log has them (without the scroll area).
class GridHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(400, 200);
        model.setColumnCount(0);
        header = new QHeaderView(Qt::Horizontal, &host);
        header->setModel(&model);
        header->setMinimumSectionSize(1);
        header->setSectionsMovable(true);
        scrollBar = new QScrollBar(Qt::Vertical, &host);
        popup = new QMenu(&host);
        popup->addAction(QStringLiteral("Item"));
        for (const char* caption : {"A", "b", "X"})
            AddSection(caption, 60);
        grid = new TextGrid(&host, popup, scrollBar, header);
        grid->SetColumns(QStringLiteral("a\r\nB\r\nC"));
        grid->SetOnSelect([this](int row, uintptr_t data) { selections.push_back({row, data}); });
        header->setGeometry(0, 0, 400, 20);
        grid->setGeometry(0, 21, 400, 10 * kRow);
        scrollBar->setGeometry(400, 0, 16, 150);
        host.show();
        QApplication::processEvents();
    }

    void AddSection(const char* caption, int width)
    {
        const int column = model.columnCount();
        model.insertColumn(column);
        model.setHeaderData(column, Qt::Horizontal, QString::fromLatin1(caption));
        header->resizeSection(column, width);
    }

    void AddRows(int n)
    {
        for (int i = 0; i < n; ++i)
            grid->AddLine(QStringLiteral("%1\r\nbb\r\ncc").arg(i), Qt::black, Qt::white, 100u + i);
    }

    // The area of section j (visual order) in row v of the grid.
    QRect Cell(int j, int v) const
    {
        const int logical = header->logicalIndex(j);
        return QRect(header->sectionPosition(logical), v * kRow, header->sectionSize(logical), kRow);
    }

    void Key(int key, int count = 1)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), false, static_cast<quint16>(count));
        QApplication::sendEvent(grid, &press);
    }

    QWidget host;
    QStandardItemModel model;
    QHeaderView* header = nullptr;
    QScrollBar* scrollBar = nullptr;
    QMenu* popup = nullptr;
    TextGrid* grid = nullptr;
    std::vector<std::pair<int, uintptr_t>> selections;
};

TEST_F(GridHost, DrawsCellsBySectionCaption)
{
    grid->AddLine(QStringLiteral("aaa\r\nbbb\r\nccc"), Qt::black, Qt::white, 7);
    const QImage image = Snapshot(*grid);
    // Captions match column names in any case; "X" has no column and "C" no section.
    EXPECT_TRUE(InkIn(image, Cell(0, 0)));
    EXPECT_TRUE(InkIn(image, Cell(1, 0)));
    EXPECT_FALSE(InkIn(image, Cell(2, 0)));
    EXPECT_FALSE(InkIn(image, QRect(180, 0, 220, 10 * kRow)));  // right of the sections
    EXPECT_FALSE(InkIn(image, QRect(0, kRow, 400, 9 * kRow)));  // rows without lines

    // Sections follow the header's visual order: "b" moved in front of "A".
    header->moveSection(1, 0);
    QApplication::processEvents();
    const QImage moved = Snapshot(*grid);
    EXPECT_EQ(moved.copy(Cell(0, 0)), image.copy(QRect(60, 0, 60, kRow)));

    // A section added after creation gets its column at the next paint.
    AddSection("c", 60);
    EXPECT_TRUE(InkIn(Snapshot(*grid), Cell(3, 0)));
    SaveScreenshot(host, QStringLiteral("textgrid.png"));
}

TEST_F(GridHost, SelectionColoursTheRow)
{
    AddRows(2);
    grid->Select(1);
    const QImage image = Snapshot(*grid);
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    EXPECT_EQ(image.pixelColor(395, kRow + 1), Qt::white);  // right of the sections
    EXPECT_EQ(image.pixelColor(170, kRow + 1), highlight);
    EXPECT_EQ(image.pixelColor(170, 1), Qt::white);
}

TEST(ShortenCell, FitsWholeShortensOrShowsOnlyDots)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kRow);
    const QFontMetrics m(font);
    const QString cell = QStringLiteral("82 02 0d 87 5e a8");
    const int whole = m.horizontalAdvance(cell);
    EXPECT_EQ(ShortenCell(m, cell, whole), cell);  // exactly as wide as the space

    const QString shorter = ShortenCell(m, cell, whole - 1);
    ASSERT_TRUE(shorter.endsWith(QStringLiteral("...")));
    EXPECT_LE(m.horizontalAdvance(shorter), whole - 1);
    // The longest start that fits: one more character would not.
    const QString start = shorter.chopped(3);
    EXPECT_TRUE(cell.startsWith(start));
    EXPECT_GT(m.horizontalAdvance(cell.left(start.size() + 1) + QStringLiteral("...")), whole - 1);

    // Narrower than "..." itself: the dots alone, clipped when drawn.
    EXPECT_EQ(ShortenCell(m, cell, 2), QStringLiteral("..."));
    EXPECT_EQ(ShortenCell(m, cell, -4), QStringLiteral("..."));
    EXPECT_EQ(ShortenCell(m, QString(), 0), QString());
}

TEST_F(GridHost, NarrowSectionsSnapBackAndClipTheirCell)
{
    grid->AddLine(QStringLiteral("a long first cell\r\n\r\n"), Qt::black, Qt::white, 0);
    QApplication::processEvents();
    header->resizeSection(0, 3);
    EXPECT_EQ(header->sectionSize(0), grid->EllipsisWidth());

    // Made narrower than " ..." behind the grid's back, the cell draws only
    // inside its own section.
    header->blockSignals(true);
    header->resizeSection(0, 5);
    header->blockSignals(false);
    grid->update();
    const QImage image = Snapshot(*grid);
    EXPECT_FALSE(InkIn(image, QRect(5, 0, 395, kRow)));
}

TEST_F(GridHost, KeysMoveTheSelection)
{
    // Page Down on an empty grid selects nothing.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->Selected(), -1);

    AddRows(30);  // ten rows to a page
    const struct {
        int from;
        int key;
        int count;
        int to;
    } cases[] = {
        {-1, Qt::Key_Up, 1, 0},       {-1, Qt::Key_PageUp, 1, 0},   {-1, Qt::Key_Down, 1, 0},
        {0, Qt::Key_Up, 1, 0},        {5, Qt::Key_Down, 3, 8},      {8, Qt::Key_Up, 2, 6},
        {0, Qt::Key_PageDown, 1, 10}, {0, Qt::Key_PageDown, 2, 20}, {25, Qt::Key_PageDown, 1, 29},
        {29, Qt::Key_Down, 1, 29},    {15, Qt::Key_PageUp, 1, 5},   {15, Qt::Key_PageUp, 2, 0},
        {12, Qt::Key_A, 1, 12},       {12, Qt::Key_Left, 1, 12},
    };
    for (const auto& c : cases) {
        grid->Select(c.from);
        Key(c.key, c.count);
        EXPECT_EQ(grid->Selected(), c.to) << c.from << " key " << c.key << " x" << c.count;
    }

    // The selection is scrolled into view.
    scrollBar->setValue(0);
    grid->Select(10);
    Key(Qt::Key_Down, 5);
    EXPECT_EQ(scrollBar->value(), 15 - 10 + 1);
    Key(Qt::Key_Up, 14);
    EXPECT_EQ(scrollBar->value(), 1);
}

TEST_F(GridHost, ClicksSelectRowsAndRightClickPopsTheMenu)
{
    AddRows(15);
    scrollBar->setValue(3);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 2 * kRow + 1), grid->mapToGlobal(QPointF(10, 2 * kRow + 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    EXPECT_EQ(grid->Selected(), 5);
    EXPECT_EQ(selections.back(), (std::pair<int, uintptr_t>{5, 105}));

    // Below the last row: no selection, still notified.
    scrollBar->setValue(6);  // the last page: rows 6 to 15
    QMouseEvent below(QEvent::MouseButtonPress, QPointF(10, 9 * kRow + 1), grid->mapToGlobal(QPointF(10, 9 * kRow + 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &below);
    EXPECT_EQ(grid->Selected(), -1);
    EXPECT_EQ(selections.back(), (std::pair<int, uintptr_t>{-1, 0}));

    grid->Select(2);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 20), grid->mapToGlobal(QPointF(30, 20)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &release);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(grid->Selected(), 2);
    popup->hide();
}

TEST_F(GridHost, ScrollBarFollowsTheRows)
{
    AddRows(9);
    EXPECT_EQ(scrollBar->maximum(), 0);
    AddRows(16);  // 25 rows, 10 to a page
    EXPECT_EQ(scrollBar->maximum(), 25 - 10 + 1);
    EXPECT_EQ(scrollBar->pageStep(), 8);
    scrollBar->setValue(7);
    grid->Clear();
    EXPECT_EQ(scrollBar->value(), 0);
    EXPECT_EQ(scrollBar->maximum(), 0);
    EXPECT_EQ(selections.back(), (std::pair<int, uintptr_t>{-1, 0}));
}

TEST_F(GridHost, OneRepaintAndOneScrollBarUpdatePerBulkAppend)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    grid->installEventFilter(&counter);
    int rangeChanges = 0;
    QObject::connect(scrollBar, &QScrollBar::rangeChanged, [&] { ++rangeChanges; });

    grid->BeginUpdate();
    grid->BeginUpdate();  // nested
    AddRows(500);
    grid->EndUpdate();
    EXPECT_EQ(rangeChanges, 0);
    grid->EndUpdate();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(rangeChanges, 1);
    EXPECT_EQ(scrollBar->maximum(), 500 - 10 + 1);
    grid->removeEventFilter(&counter);
}

TEST_F(GridHost, DataWordsAndOutOfRangeRows)
{
    AddRows(3);
    EXPECT_EQ(grid->GetData(2), 102u);
    EXPECT_EQ(grid->GetData(3), 0u);
    EXPECT_EQ(grid->GetData(-1), 0u);
    grid->Select(7);
    EXPECT_EQ(selections.back(), (std::pair<int, uintptr_t>{-1, 0}));
    grid->Select(1);
    grid->Select(1);  // notified again though unchanged
    EXPECT_EQ(selections.size(), 3u);
}

}  // namespace
}  // namespace trv::console
