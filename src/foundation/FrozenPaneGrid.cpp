/*
 * Every change that can shift a cell, such as a scroll bar move, a section resize, a geometry
 * update or setFrozen, ends in placePanes, which reads the grid's sizes and scroll values and
 * pushes them to the five panes. A pane keeps no layout of its own; input on it goes back to the
 * grid, so a dragged border sets the grid's column width and the new width returns through
 * sectionResized. The pixel sums of the fixed and footer sections also give bodyRect, into which
 * scrollTo brings a cell. shownIndexAt asks the panes in stacking order, and moveCursor keeps the
 * keyboard off the frozen cells.
 */
#include "FrozenPaneGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>

// One pane: a view over the grid's model and selection whose offsets the grid sets. It shows
// what lies under it in the grid; its own scrolling, selecting and editing are off.
class FrozenPane : public QTableView {
public:
    FrozenPane(FrozenPaneGrid *grid, const char *name) : QTableView(grid), m_grid(grid)
    {
        setObjectName(QLatin1String(name));
        setModel(grid->model());
        // Must follow setModel, which gives the view a selection model of its own. Sharing the
        // grid's lets the pane paint the same selected cells.
        setSelectionModel(grid->selectionModel());
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The offsets handed over by the grid are pixels, so the pane's scroll bars must count
        // pixels too, not rows or columns.
        setHorizontalScrollMode(ScrollPerPixel);
        setVerticalScrollMode(ScrollPerPixel);
        setEditTriggers(NoEditTriggers);
        setSelectionMode(NoSelection);
        setAutoScroll(false);
        setMouseTracking(true);
        // Fixed cells look like buttons, as a spreadsheet's headings do.
        QPalette p = viewport()->palette();
        p.setColor(QPalette::Base, grid->palette().color(QPalette::Button));
        viewport()->setPalette(p);
    }

    // Sizes of the sections and the look follow the grid.
    void follow()
    {
        mirror(m_grid->horizontalHeader(), horizontalHeader());
        mirror(m_grid->verticalHeader(), verticalHeader());
        if (itemDelegate() != m_grid->itemDelegate())
            setItemDelegate(m_grid->itemDelegate());
        if (showGrid() != m_grid->showGrid())
            setShowGrid(m_grid->showGrid());
    }

    // The offsets are stored as well as applied, because updateGeometries has to apply them again.
    void setOffsets(int x, int y)
    {
        m_x = x;
        m_y = y;
        applyOffsets();
    }

    // The footer panes scroll to the end, whatever the grid's offset.
    bool toEnd = false;
    // Panes that show the fixed rows let the operator drag column borders while the grid's
    // column sizing is on.
    bool sizesColumns = false;

    // Does nothing, so a change of the shared current cell cannot move the pane off the offsets
    // set by the grid.
    void scrollTo(const QModelIndex &, ScrollHint) override {}

protected:
    void updateGeometries() override
    {
        // The base recomputes the scroll bar ranges. A value set while a range was still too small
        // was clamped, so the stored offsets are applied again afterwards.
        QTableView::updateGeometries();
        applyOffsets();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted without calling the base, so the press starts no selection here and does not
        // travel on to the grid behind.
        event->accept();
        const int col = borderColumn(event->position().toPoint());
        if (col >= 0 && event->button() == Qt::LeftButton) {
            m_sizing = col;
            // Keeps the distance between the pointer and the border during the drag. A column from
            // x = 20 to 100 pressed at 102 stores 102 - 80 = 22; moving to 132 then gives a width
            // of 110, without a jump of 2 pixels.
            m_sizingFrom = event->position().toPoint().x() - m_grid->columnWidth(col);
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        event->accept();
        const QPoint at = event->position().toPoint();
        if (m_sizing >= 0) {
            // The floor of 4 pixels keeps the column reachable: borderColumn skips a column of
            // width 0, so it could not be dragged open again.
            m_grid->setColumnWidth(m_sizing, std::max(4, at.x() - m_sizingFrom));
            return;
        }
        if (borderColumn(at) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        m_sizing = -1;
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        event->accept();
        // The index belongs to the shared model, so it is valid for the grid's signal as it
        // stands.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            emit m_grid->doubleClicked(index); // the grid's cellDoubleClicked follows
    }
    // The grid scrolls itself, and its scroll bar signals then move the panes.
    void wheelEvent(QWheelEvent *event) override { QApplication::sendEvent(m_grid->viewport(), event); }
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }

private:
    static void mirror(const QHeaderView *from, QHeaderView *to)
    {
        const int n = std::min(from->count(), to->count());
        for (int i = 0; i < n; ++i) {
            // Visibility is settled before the size: a hidden section reports size 0, which must
            // not be copied, and a section shown again gets the grid's present width. Only
            // differences are written, so repeated calls cost little.
            const bool hidden = from->isSectionHidden(i);
            if (to->isSectionHidden(i) != hidden)
                to->setSectionHidden(i, hidden);
            if (!hidden && to->sectionSize(i) != from->sectionSize(i))
                to->resizeSection(i, from->sectionSize(i));
        }
    }

    void applyOffsets()
    {
        horizontalScrollBar()->setValue(m_x);
        // The footer pane is as high as the footer rows, so its maximum shows exactly those. That
        // maximum depends on the pane's height and row sizes, which therefore have to be set
        // first.
        verticalScrollBar()->setValue(toEnd ? verticalScrollBar()->maximum() : m_y);
    }

    // The column whose right border lies under the point (within 3 pixels), or -1.
    int borderColumn(const QPoint &at) const
    {
        if (!sizesColumns || m_grid->horizontalHeader()->sectionResizeMode(0) != QHeaderView::Interactive)
            return -1;
        for (int col = 0; col < m_grid->columnCount(); ++col) {
            if (isColumnHidden(col) || columnWidth(col) == 0)
                continue;
            const int right = columnViewportPosition(col) + columnWidth(col);
            // Where two borders are within reach the lower column wins: with borders at 100 and
            // 104, x = 102 takes the one at 100.
            if (std::abs(at.x() - right) <= 3)
                return col;
        }
        return -1;
    }

    FrozenPaneGrid *m_grid;
    int m_x = 0, m_y = 0;
    int m_sizing = -1, m_sizingFrom = 0;
};

FrozenPaneGrid::FrozenPaneGrid(QWidget *parent) : QTableWidget(parent)
{
    // Pixel scrolling, so that a pane and the cells under it move by the same amount.
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    // Listed in the order of PaneKind, since one index picks both the name and the pane.
    static const char *const names[PaneCount] = {"frozenTop", "frozenLeft", "frozenCorner", "frozenFooter",
                                                 "frozenFooterCorner"};
    // Made in this order, each lies over the ones before: the corners over the edges they join.
    for (int i = 0; i < PaneCount; ++i) {
        m_panes[i] = new FrozenPane(this, names[i]);
        m_panes[i]->hide();
    }
    m_panes[Footer]->toEnd = m_panes[FooterCorner]->toEnd = true;
    m_panes[Top]->sizesColumns = m_panes[Corner]->sizesColumns = true;
    // Scrolling changes no section size, so the copying of sizes is left out here.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        m_links.push_back(connect(bar, &QScrollBar::valueChanged, this, [this] { placePanes(false); }));
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()})
        m_links.push_back(connect(header, &QHeaderView::sectionResized, this, [this] { placePanes(); }));
}

FrozenPaneGrid::~FrozenPaneGrid()
{
    // The table's own parts go after this: nothing they signal may reach the panes.
    for (const QMetaObject::Connection &link : m_links)
        disconnect(link);
    // The panes use the grid's model, selection and delegate: they go first.
    for (FrozenPane *&pane : m_panes) {
        delete pane;
        pane = nullptr;
    }
}

void FrozenPaneGrid::setFrozen(int rows, int cols, int footers)
{
    // Negative counts become 0. Counts beyond the table are kept as given; the measuring methods
    // bound them when they are used.
    m_rows = std::max(0, rows);
    m_cols = std::max(0, cols);
    m_footers = std::max(0, footers);
    setProperty("FixedRows", m_rows);
    setProperty("FixedCols", m_cols);
    setProperty("FixedFooters", m_footers);
    placePanes();
}

int FrozenPaneGrid::fixedWidth() const
{
    int w = 0;
    for (int col = 0; col < std::min(m_cols, columnCount()); ++col)
        if (!isColumnHidden(col))
            w += columnWidth(col);
    return w;
}

int FrozenPaneGrid::rowsHeight(int from, int to) const
{
    int h = 0;
    // The range is clipped to the table, so a count larger than the table does no harm, and an
    // empty range gives 0.
    for (int row = std::max(0, from); row < std::min(to, rowCount()); ++row)
        if (!isRowHidden(row))
            h += rowHeight(row);
    return h;
}

int FrozenPaneGrid::fixedHeight() const
{
    return rowsHeight(0, m_rows);
}

int FrozenPaneGrid::footerHeight() const
{
    // Footer rows that would overlap the fixed rows count as no footer: with 10 rows, 2 fixed and
    // 9 footers, the first footer row would be 1, which is below 2.
    return hasFooter() ? rowsHeight(firstFooterRow(), rowCount()) : 0;
}

int FrozenPaneGrid::footerTop() const
{
    const int bottom = viewport()->height() - footerHeight();
    if (!hasFooter())
        return viewport()->height();
    // verticalHeader()->sectionViewportPosition works on a hidden header too.
    const int underLastRow = verticalHeader()->sectionViewportPosition(firstFooterRow());
    // A short table has its footer right under the last body row, a long one at the viewport's
    // bottom. With a height of 400 and a footer of 30, a first footer row at y = 200 gives 200,
    // one at 900 gives 370. The result never rises above the fixed rows.
    return std::max(fixedHeight(), underLastRow >= 0 ? std::min(bottom, underLastRow) : bottom);
}

QRect FrozenPaneGrid::bodyRect() const
{
    const int left = fixedWidth();
    const int top = fixedHeight();
    // Frozen parts larger than the viewport leave an empty body, not a negative size.
    return QRect(left, top, std::max(0, viewport()->width() - left), std::max(0, footerTop() - top));
}

void FrozenPaneGrid::placePanes(bool sections)
{
    // The last slot is filled last, so null there means the panes are incomplete. The grid's
    // geometry can be updated before that.
    if (!m_panes.back())
        return; // still being made
    const QRect vp = viewport()->geometry();
    const int w = fixedWidth(), h = fixedHeight(), f = footerHeight(), foot = footerTop();
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    struct Place {
        QRect rect;
        bool shown;
        int x, y;
    };
    // In the order of PaneKind. The top and footer panes follow only the horizontal offset, the
    // left pane only the vertical one, the corners neither. The footer panes' y of 0 is unused
    // because of toEnd.
    const Place places[PaneCount] = {
        {QRect(0, 0, vp.width(), h), h > 0, x, 0},
        {QRect(0, 0, w, vp.height()), w > 0, 0, y},
        {QRect(0, 0, w, h), w > 0 && h > 0, 0, 0},
        {QRect(0, foot, vp.width(), f), f > 0, x, 0},
        {QRect(0, foot, w, f), w > 0 && f > 0, 0, 0},
    };
    for (int i = 0; i < PaneCount; ++i) {
        FrozenPane *pane = m_panes[i];
        const Place &p = places[i];
        // Sizes come before geometry and offsets, because the scroll ranges that limit the offsets
        // are computed from them.
        if (sections)
            pane->follow();
        // The rectangles are in viewport coordinates, but the panes are children of the grid,
        // whose headers and frame shift the viewport.
        pane->setGeometry(p.rect.translated(vp.topLeft()));
        pane->setOffsets(p.x, p.y);
        pane->setVisible(p.shown);
    }
}

void FrozenPaneGrid::updateGeometries()
{
    // The base goes first: it settles the scroll bar ranges and values that placePanes reads.
    QTableWidget::updateGeometries();
    placePanes();
}

void FrozenPaneGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    placePanes();
}

QModelIndex FrozenPaneGrid::shownIndexAt(const QPoint &viewportPoint) const
{
    const QPoint inGrid = viewport()->mapTo(this, viewportPoint);
    // The corners lie over the edges, so they are asked first.
    for (PaneKind kind : {Corner, FooterCorner, Top, Left, Footer}) {
        // A pane covering the point decides alone: an empty spot in it gives an invalid index, not
        // the cell hidden beneath.
        const FrozenPane *pane = m_panes[kind];
        if (pane && pane->isVisible() && pane->geometry().contains(inGrid))
            return pane->indexAt(pane->viewport()->mapFrom(this, inGrid));
    }
    return indexAt(viewportPoint);
}

void FrozenPaneGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int row = index.row(), col = index.column();
    if (isRowHidden(row) || isColumnHidden(col))
        return;
    // The whole cell, its grid line included.
    const QRect cell(columnViewportPosition(col), rowViewportPosition(row), columnWidth(col), rowHeight(row));
    const QRect body = bodyRect();
    // Moves the bar so that [lo, hi] lies within [bodyLo, bodyHi].
    auto bring = [](QScrollBar *bar, int lo, int hi, int bodyLo, int bodyHi, ScrollHint how) {
        int delta = 0;
        switch (how) {
        case PositionAtTop:
            delta = lo - bodyLo;
            break;
        case PositionAtBottom:
            delta = hi - bodyHi;
            break;
        case PositionAtCenter:
            delta = (lo + hi) / 2 - (bodyLo + bodyHi) / 2;
            break;
        default:
            // With a body of 50 to 249, a cell at 240 to 269 moves by min(20, 190) = 20, just into
            // view. A cell at 100 to 399 moves by min(150, 50) = 50, so its start meets the body's
            // start.
            if (lo < bodyLo)
                delta = lo - bodyLo;
            else if (hi > bodyHi)
                delta = std::min(hi - bodyHi, lo - bodyLo); // a cell taller than the body shows its start
            break;
        }
        // setValue clamps to the bar's range, and its valueChanged signal moves the panes along.
        if (delta != 0)
            bar->setValue(bar->value() + delta);
    };
    // Cells in fixed columns are in view at any horizontal offset. The caller's hint governs only
    // the vertical direction.
    if (col >= m_cols)
        bring(horizontalScrollBar(), cell.left(), cell.right(), body.left(), body.right(), EnsureVisible);
    if (row >= m_rows && !(hasFooter() && row >= firstFooterRow()))
        bring(verticalScrollBar(), cell.top(), cell.bottom(), body.top(), body.bottom(), hint);
}

QModelIndex FrozenPaneGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    if (!next.isValid())
        return next;
    int row = next.row(), col = next.column();
    // With 20 rows, 2 fixed and 3 footers this is 16, so a base result of row 19 becomes 16 and
    // row 0 becomes 2, or the nearest shown row further in.
    const int lastRow = (hasFooter() ? firstFooterRow() : rowCount()) - 1;
    // The nearest shown row or column on the scrolling side.
    auto firstShown = [](int from, int to, int step, auto hidden) {
        for (int i = from; step > 0 ? i <= to : i >= to; i += step)
            if (!hidden(i))
                return i;
        return -1;
    };
    const auto rowHidden = [this](int r) { return isRowHidden(r); };
    const auto colHidden = [this](int c) { return isColumnHidden(c) || columnWidth(c) == 0; };
    if (row < m_rows)
        row = firstShown(m_rows, lastRow, 1, rowHidden);
    else if (row > lastRow)
        row = firstShown(lastRow, m_rows, -1, rowHidden);
    if (col < m_cols)
        col = firstShown(m_cols, columnCount() - 1, 1, colHidden);
    // No scrolling cell is shown on that side, so the cursor stays where it is.
    if (row < 0 || col < 0)
        return currentIndex();
    return model()->index(row, col);
}
