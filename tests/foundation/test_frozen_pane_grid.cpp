// The grid with frozen rows, columns and footer: what the operator sees at the edges while the
// cells scroll, and that the panes pass the wheel, double clicks and column sizing on to the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "FrozenPaneGrid.h"

namespace {

// 1 header row, 40 rows, 1 footer; 1 fixed column, 19 more; every cell named "row/col".
class FrozenGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setRowCount(kRows);
        grid.setColumnCount(kCols);
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col)
                grid.setItem(row, col, new QTableWidgetItem(QStringLiteral("%1/%2").arg(row).arg(col)));
        for (int col = 0; col < kCols; ++col)
            grid.setColumnWidth(col, 60);
        grid.setFrozen(1, 1, 1);
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // What is shown at a point of the viewport, as "row/col".
    QString shownAt(QPoint at) const
    {
        const QModelIndex index = grid.shownIndexAt(at);
        return index.isValid() ? QStringLiteral("%1/%2").arg(index.row()).arg(index.column()) : QString();
    }
    QRect vp() const { return grid.viewport()->rect(); }

    static constexpr int kRows = 42, kCols = 20;
    FrozenPaneGrid grid;
};

} // namespace

TEST_F(FrozenGridTest, EdgesStayWhileTheCellsScroll)
{
    const int body = 40; // a point inside the first body column and row
    const int headerY = grid.rowHeight(0) / 2;
    const int footerY = vp().bottom() - grid.rowHeight(kRows - 1) / 2;
    struct Look {
        const char *where;
        QPoint at;
        const char *atStart; // scrolled to the top left
        const char *atEnd;   // scrolled to the bottom right
    };
    const int right = vp().right() - 5;
    const int lastBodyY = footerY - grid.rowHeight(kRows - 1);
    const Look looks[] = {
        {"corner", {30, headerY}, "0/0", "0/0"},
        {"header, right", {right, headerY}, nullptr, "0/19"},
        {"fixed column, first body row", {30, headerY + grid.rowHeight(0)}, "1/0", nullptr},
        {"fixed column, last body row", {30, lastBodyY}, nullptr, "40/0"},
        {"footer corner", {30, footerY}, "41/0", "41/0"},
        {"footer, right", {right, footerY}, nullptr, "41/19"},
        {"first body cell", {60 + body, headerY + grid.rowHeight(0) + 5}, "1/1", nullptr},
        {"last body cell", {right, lastBodyY}, nullptr, "40/19"},
    };
    for (const Look &l : looks) {
        if (l.atStart) {
            EXPECT_EQ(shownAt(l.at), QLatin1String(l.atStart)) << l.where << " at the start";
        }
    }
    // Unscrolled, the header and the footer name the column under them.
    const int underRight = grid.columnAt(right);
    EXPECT_EQ(shownAt({right, headerY}), QStringLiteral("0/%1").arg(underRight));
    EXPECT_EQ(shownAt({right, footerY}), QStringLiteral("41/%1").arg(underRight));

    grid.setCurrentCell(kRows - 2, kCols - 1);
    settle();
    EXPECT_EQ(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
    EXPECT_EQ(grid.horizontalScrollBar()->value(), grid.horizontalScrollBar()->maximum());
    for (const Look &l : looks) {
        if (l.atEnd) {
            EXPECT_EQ(shownAt(l.at), QLatin1String(l.atEnd)) << l.where << " at the end";
        }
    }
    // The current cell is in the body, not under a pane.
    EXPECT_TRUE(grid.bodyRect().contains(grid.visualRect(grid.currentIndex())));

    // Back up one row at a time: the current cell never slides under the header.
    for (int row = kRows - 2; row >= 1; --row) {
        grid.setCurrentCell(row, 5);
        ASSERT_TRUE(grid.bodyRect().contains(grid.visualRect(grid.currentIndex()))) << row;
    }
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
}

TEST_F(FrozenGridTest, FewRowsKeepTheFooterUnderTheLastRow)
{
    grid.setRowCount(4); // header, two rows, footer
    settle();
    const int under = grid.rowViewportPosition(3) + 2;
    EXPECT_EQ(shownAt({100, under}), QStringLiteral("3/1"));
    EXPECT_EQ(shownAt({100, under + grid.rowHeight(3)}), QString()) << "nothing below the footer";
}

TEST_F(FrozenGridTest, PanesFollowWidthsAndHiddenColumns)
{
    grid.setColumnWidth(0, 90);
    grid.setColumnHidden(1, true);
    settle();
    EXPECT_EQ(grid.bodyRect().left(), 90);
    EXPECT_EQ(shownAt({85, grid.rowHeight(0) / 2}), QStringLiteral("0/0"));
    EXPECT_EQ(shownAt({95, grid.rowHeight(0) / 2}), QStringLiteral("0/2")) << "the hidden column is not in the header";
    EXPECT_EQ(shownAt({95, vp().bottom() - 2}), QStringLiteral("41/2")) << "nor in the footer";
}

TEST_F(FrozenGridTest, WheelDoubleClickAndKeysOverThePanes)
{
    auto *left = grid.findChild<QAbstractItemView *>(QStringLiteral("frozenLeft"));
    ASSERT_NE(left, nullptr);
    // The wheel over the fixed column scrolls the grid, and the column follows.
    const QPointF at(20, 100);
    QWheelEvent wheel(at, left->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(left->viewport(), &wheel);
    settle();
    const int scrolled = grid.verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(grid.shownIndexAt({20, 100}).row(), grid.indexAt({100, 100}).row());

    // A double click on a fixed cell is the grid's.
    QSignalSpy clicks(&grid, &QTableWidget::cellDoubleClicked);
    const QModelIndex fixed = grid.shownIndexAt({20, 100});
    QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, QPoint(20, 100));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), fixed.row());
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 0);
    EXPECT_EQ(grid.verticalScrollBar()->value(), scrolled) << "a click on a pane moves nothing";

    // Keys walk the scrolling cells only: never onto the header, the footer or the fixed column.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, col;
    };
    grid.setFocus();
    grid.setCurrentCell(5, 3);
    for (const Key &k : {Key{Qt::Key_Home, Qt::ControlModifier, 1, 1}, Key{Qt::Key_Up, {}, 1, 1},
                         Key{Qt::Key_Left, {}, 1, 1}, Key{Qt::Key_End, Qt::ControlModifier, 40, 19},
                         Key{Qt::Key_Down, {}, 40, 19}, Key{Qt::Key_PageDown, {}, 40, 19}}) {
        QTest::keyClick(&grid, k.key, k.mods);
        EXPECT_EQ(grid.currentRow(), k.row) << k.key;
        EXPECT_EQ(grid.currentColumn(), k.col) << k.key;
    }
}

TEST_F(FrozenGridTest, HeaderBordersSizeColumnsOnlyWhileSizingIsOn)
{
    auto *top = grid.findChild<QTableView *>(QStringLiteral("frozenTop"));
    ASSERT_NE(top, nullptr);
    const int border = grid.columnViewportPosition(2) + grid.columnWidth(2);
    const int y = grid.rowHeight(0) / 2;
    auto drag = [&] {
        QTest::mousePress(top->viewport(), Qt::LeftButton, {}, QPoint(border, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(border + 25, y), top->viewport()->mapToGlobal(QPointF(border + 25, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(top->viewport(), &move);
        QTest::mouseRelease(top->viewport(), Qt::LeftButton, {}, QPoint(border + 25, y));
    };
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    drag();
    EXPECT_EQ(grid.columnWidth(2), 60);
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    drag();
    EXPECT_EQ(grid.columnWidth(2), 85);
    settle();
    EXPECT_EQ(top->columnWidth(2), 85) << "the header follows";
}
