#include "ui/GridView.h"

#include <QHeaderView>
#include <QScrollBar>

#include "platform/Grid.h"
#include "platform/Twips.h"

GridView::GridView(Grid& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
    setModel(&grid);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    for (int col = 0; col < grid.Cols(); ++col) {
        setColumnWidth(col, TwipsToPixels(grid.ColWidth(col)));
    }
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { grid_.DoubleClickRow(index.row() + 1); });
    connect(&grid, &Grid::TopRowChanged, this, [this](int row) {
        const QModelIndex at = model()->index(row - 1, 0);
        scrollTo(at, QAbstractItemView::PositionAtTop);
        ReportVisibleRows();
    });
    connect(&grid, &Grid::ColWidthChanged, this, [this](int col, int twips) {
        setColumnHidden(col, twips == 0);
        if (twips > 0) {
            setColumnWidth(col, TwipsToPixels(twips));
        }
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportVisibleRows(); });
    connect(&grid, &QAbstractItemModel::rowsInserted, this, [this] { ReportVisibleRows(); });
    // A header is never cut off: its column widens to fit it.
    connect(&grid, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                if (orientation == Qt::Horizontal) {
                    FitHeaders(first, last);
                }
            });
    FitHeaders(0, grid.Cols() - 1);
}

void GridView::FitHeaders(int first, int last) {
    const QFontMetrics metrics(horizontalHeader()->font());
    for (int col = first; col <= last; ++col) {
        if (isColumnHidden(col)) {
            continue;
        }
        const int needed = metrics.horizontalAdvance(grid_.CellText(0, col)) + 16;
        if (columnWidth(col) < needed) {
            setColumnWidth(col, needed);
        }
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ReportVisibleRows();
}

void GridView::ReportVisibleRows() {
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) {
        last = model()->rowCount() - 1;
    }
    // Grid rows count the header as row 0.
    grid_.SetVisibleRows(first < 0 ? 1 : first + 1, last + 1);
}
