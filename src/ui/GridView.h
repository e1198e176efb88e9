#pragma once

#include <QTableView>

class Grid;

// Shows a Grid: mirrors its column widths and top row, reports the rows in view, and forwards
// double-clicks with the clicked grid row.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(Grid& grid, QWidget* parent = nullptr);

    // The columns that give up width, in this order, when the columns would not fit the visible
    // width (behind a vertical scroll bar, or where headers need more than their columns have),
    // so that the grid does not scroll sideways. None by default.
    void SetFillerColumns(const QList<int>& cols);
    // The columns that are at least as wide as their widest text in view, so that it is never
    // cut; the filler columns give up the width they take. For small grids: every change of a
    // cell measures again. None by default.
    void SetContentColumns(const QList<int>& cols);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void ReportVisibleRows();
    void ApplyColumnWidths();
    int HeaderWidth(int col) const;
    int LeastWidth(int col) const;

    Grid& grid_;
    QList<int> fillerColumns_;
    QList<int> contentColumns_;
    bool applying_ = false;
};
