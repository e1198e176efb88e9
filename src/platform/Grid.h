#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

// A table of text cells with one fixed header row (row 0) and no fixed columns, offering the
// members of the classic flex grid: Rows, Row/Col selection, Text, CellForeColor, ColWidth,
// ColAlignment, TopRow, RowIsVisible, Clear, Tag and the DblClick event.
// As an item model, grid row r (r >= 1) is model row r - 1 and row 0 is the horizontal header.
class Grid : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kAlignLeft = 1;    // left, vertically centred
    static constexpr int kAlignCentre = 4;  // centre, vertically centred

    explicit Grid(int cols = 1, int rows = 2, QObject* parent = nullptr);

    int Rows() const { return static_cast<int>(cells_.size()); }
    void SetRows(int rows);
    int Cols() const { return cols_; }
    void SetCols(int cols);

    int Row() const { return row_; }
    int Col() const { return col_; }
    void SetRow(int row) { row_ = row; }
    void SetCol(int col) { col_ = col; }

    // The current cell.
    QString Text() const { return CellText(row_, col_); }
    void SetText(const QString& text) { SetCellText(row_, col_, text); }

    // Direct cell access; selects the cell as the classic sequence of Row, Col, Text would.
    QString CellText(int row, int col) const;
    void SetCellText(int row, int col, const QString& text);
    void WriteCell(int row, int col, const QString& text);
    // Colours the text of the named cell (and selects it, as Row, Col, CellForeColor would).
    void SetCellForeColor(int row, int col, const QColor& color);
    QColor CellForeColor(int row, int col) const;

    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int code);
    void SetHeaderAlignment(int col, int code);

    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    // Whether the row is in view; empty when the row does not exist.
    std::optional<bool> RowIsVisible(int row) const;
    // The view reports the rows it shows; until then every row counts as visible.
    void SetVisibleRows(int first, int last);

    void Clear();

    QString Tag;

    // The view forwards a double-click on a grid row.
    void DoubleClickRow(int row);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void DblClick(int row);
    void TopRowChanged(int row);
    void ColWidthChanged(int col, int twips);

private:
    struct Cell {
        QString text;
        QColor foreColor;
    };
    bool Exists(int row, int col) const;
    static Qt::Alignment ToQt(int code);

    int cols_;
    int row_ = 1;
    int col_ = 0;
    int topRow_ = 1;
    std::optional<std::pair<int, int>> visibleRows_;
    std::vector<std::vector<Cell>> cells_;
    std::vector<int> colWidths_;
    std::vector<int> colAlignments_;
    std::vector<int> headerAlignments_;
};
