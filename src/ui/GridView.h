#pragma once

#include <QTableView>

class Grid;

// Shows a Grid: mirrors its column widths and top row, reports the rows in view, and forwards
// double-clicks with the clicked grid row.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(Grid& grid, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReportVisibleRows();
    void FitHeaders(int first, int last);

    Grid& grid_;
};
