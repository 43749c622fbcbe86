#pragma once
#include <QTableWidget>

#include <array>
#include <vector>

class FrozenPane;

// A table whose first rows, first columns and last rows stay where they are while the rest
// scrolls under them, like a spreadsheet's frozen panes. The table keeps every row and column
// (its cells, widths, hidden sections and selection are the only truth); five pane views over
// the same model and selection are laid over the edges of its viewport: the fixed rows, the
// fixed columns, their corner, the footer rows and the footer's corner. The panes follow the
// table's widths, heights and scrolling; they take no focus, select nothing, pass the wheel to
// the table and report double clicks as the table's own.
//
// The counts are also kept in the properties "FixedRows", "FixedCols" and "FixedFooters", which
// the grid hot keys read.
class FrozenPaneGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FrozenPaneGrid(QWidget *parent = nullptr);
    ~FrozenPaneGrid() override;

    void setFrozen(int rows, int cols, int footers);
    int frozenRows() const { return m_rows; }
    int frozenCols() const { return m_cols; }
    int frozenFooters() const { return m_footers; }

    // The part of the viewport (viewport coordinates) that the panes leave to the scrolling cells.
    QRect bodyRect() const;
    // The cell that the operator sees at a point of the viewport, whichever view shows it there.
    QModelIndex shownIndexAt(const QPoint &viewportPoint) const;

    // Keeps the cell inside the body, not under a pane.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    // Keyboard moves stay among the scrolling cells.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    friend class FrozenPane;
    enum PaneKind { Top, Left, Corner, Footer, FooterCorner, PaneCount };
    // Lays the panes over the viewport and sets their offsets; copies widths and heights first
    // when sections is true.
    void placePanes(bool sections = true);
    int fixedWidth() const;
    // Height of the shown rows from..to-1.
    int rowsHeight(int from, int to) const;
    int fixedHeight() const;
    int footerHeight() const;
    int firstFooterRow() const { return rowCount() - m_footers; }
    bool hasFooter() const { return m_footers > 0 && firstFooterRow() >= m_rows; }
    // Top of the footer panes in viewport coordinates: under the last row, at most the viewport's bottom.
    int footerTop() const;

    int m_rows = 0, m_cols = 0, m_footers = 0;
    std::array<FrozenPane *, PaneCount> m_panes{};
    std::vector<QMetaObject::Connection> m_links;
};
