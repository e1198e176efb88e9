/*
 * Shows a Grid as a read-only table with single-row selection, and keeps column widths and the
 * visible row range in step with it. Changes to the grid, the header or the viewport lead to
 * ApplyColumnWidths, which sizes the columns and then narrows the filler columns to fit.
 * Scrolling, resizing and inserted rows lead to ReportVisibleRows, which tells the grid what is on
 * screen. Grid rows count the header as row 0 while model rows start at the first data row, so
 * indexes shift by one between the two.
 */
#include "ui/GridView.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "platform/Grid.h"
#include "platform/Twips.h"

GridView::GridView(Grid& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
    setModel(&grid);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // A selected row would otherwise set every header in bold.
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { grid_.DoubleClickRow(index.row() + 1); });
    connect(&grid, &Grid::TopRowChanged, this, [this](int row) {
        const QModelIndex at = model()->index(row - 1, 0);
        scrollTo(at, QAbstractItemView::PositionAtTop);
        // Reported here too, because scrollTo moves no scroll bar, and so gives no valueChanged,
        // when the row is already at the top.
        ReportVisibleRows();
    });
    connect(&grid, &Grid::ColWidthChanged, this, [this] { ApplyColumnWidths(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportVisibleRows(); });
    connect(&grid, &QAbstractItemModel::rowsInserted, this, [this] {
        ReportVisibleRows();
        // New rows can widen a column only if it is sized by its content, so other grids skip the
        // work.
        if (!contentColumns_.isEmpty()) {
            ApplyColumnWidths();
        }
    });
    connect(&grid, &QAbstractItemModel::headerDataChanged, this, [this] { ApplyColumnWidths(); });
    ApplyColumnWidths();
}

void GridView::SetFillerColumns(const QList<int>& cols) {
    fillerColumns_ = cols;
    ApplyColumnWidths();
}

void GridView::SetContentColumns(const QList<int>& cols) {
    const bool watching = !contentColumns_.isEmpty();
    contentColumns_ = cols;
    // Connected only when the list was empty before, so replacing one set of content columns with
    // another does not run the update twice for each change.
    if (!watching) {
        connect(&grid_, &QAbstractItemModel::dataChanged, this, [this] { ApplyColumnWidths(); });
        connect(&grid_, &QAbstractItemModel::modelReset, this, [this] { ApplyColumnWidths(); });
        connect(&grid_, &QAbstractItemModel::rowsRemoved, this, [this] { ApplyColumnWidths(); });
    }
    ApplyColumnWidths();
}

// A header is never cut off: its column is at least as wide as its caption.
int GridView::HeaderWidth(int col) const {
    const QFontMetrics metrics(horizontalHeader()->font());
    return metrics.horizontalAdvance(grid_.CellText(0, col)) + 12;
}

int GridView::LeastWidth(int col) const {
    const int header = HeaderWidth(col);
    return contentColumns_.contains(col) ? std::max(header, sizeHintForColumn(col)) : header;
}

void GridView::ApplyColumnWidths() {
    // Setting widths can make a scroll bar come or go, which resizes the viewport and leads back
    // here through viewportEvent; the flag stops that recursion.
    if (applying_) {
        return;
    }
    applying_ = true;
    int total = 0;
    for (int col = 0; col < grid_.Cols(); ++col) {
        const int twips = grid_.ColWidth(col);
        // A width of 0 hides the column, and it is set on each pass so that a column given a width
        // again reappears.
        setColumnHidden(col, twips == 0);
        if (twips == 0) {
            continue;
        }
        const int width = std::max(TwipsToPixels(twips), LeastWidth(col));
        setColumnWidth(col, width);
        total += width;
    }
    // Pixels by which the columns exceed the visible width; zero or less means they fit and no
    // filler is narrowed.
    int overflow = total - viewport()->width();
    for (const int col : fillerColumns_) {
        if (overflow <= 0 || col < 0 || col >= grid_.Cols() || isColumnHidden(col)) {
            continue;
        }
        const int width = columnWidth(col);
        // A filler gives up what it can, down to its caption's width, and the next takes the rest.
        // With an overflow of 50, a filler 200 wide whose caption needs 170 shrinks to 170 and
        // leaves 20.
        const int narrower = std::max(HeaderWidth(col), width - overflow);
        setColumnWidth(col, narrower);
        overflow -= width - narrower;
    }
    applying_ = false;
}

bool GridView::viewportEvent(QEvent* event) {
    // A scroll bar coming or going changes the visible width.
    if (event->type() == QEvent::Resize) {
        ApplyColumnWidths();
    }
    return QTableView::viewportEvent(event);
}

void GridView::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so the rows are reported after it has handled the new size.
    QTableView::resizeEvent(event);
    ReportVisibleRows();
}

void GridView::ReportVisibleRows() {
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    // rowAt gives -1 below the last row, so when the rows do not fill the viewport the last row of
    // the model is taken.
    if (last < 0) {
        last = model()->rowCount() - 1;
    }
    // Grid rows count the header as row 0.
    grid_.SetVisibleRows(first < 0 ? 1 : first + 1, last + 1);
}
