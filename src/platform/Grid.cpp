/*
 * Holds a grid of text cells and presents it to Qt views as a table model. Grid row 0 is the
 * header, which the model shows through headerData, so model row r is grid row r + 1 and the
 * methods here convert between the two. Setters store the value first and then emit the signal
 * that makes views repaint. Reads outside the grid give an empty or default value, and the cell
 * and column setters ignore such positions.
 */
#include "platform/Grid.h"

#include <algorithm>

Grid::Grid(int cols, int rows, QObject* parent)
    : QAbstractTableModel(parent),
      cols_(cols),
      cells_(static_cast<size_t>(std::max(rows, 1)), std::vector<Cell>(static_cast<size_t>(cols))),
      colWidths_(static_cast<size_t>(cols), 1000),
      colAlignments_(static_cast<size_t>(cols), kAlignLeft),
      headerAlignments_(static_cast<size_t>(cols), kAlignLeft) {}

bool Grid::Exists(int row, int col) const {
    return row >= 0 && row < Rows() && col >= 0 && col < cols_;
}

// The header row always stays, so the count never falls below 1.
void Grid::SetRows(int rows) {
    rows = std::max(rows, 1);
    const int old = Rows();
    if (rows > old) {
        // The range is in model rows. Growing from 2 to 5 grid rows adds model rows 1 to 3, which
        // is old - 1 to rows - 2.
        beginInsertRows(QModelIndex(), old - 1, rows - 2);
        cells_.resize(static_cast<size_t>(rows), std::vector<Cell>(static_cast<size_t>(cols_)));
        endInsertRows();
    } else if (rows < old) {
        // Shrinking from 5 grid rows to 2 removes model rows 1 to 3.
        beginRemoveRows(QModelIndex(), rows - 1, old - 2);
        cells_.resize(static_cast<size_t>(rows));
        endRemoveRows();
    }
}

// Announced as a full reset, as each row and the per-column lists change length together. Columns
// that remain keep their text, width and alignment; new ones get the defaults.
void Grid::SetCols(int cols) {
    beginResetModel();
    cols_ = std::max(cols, 1);
    for (auto& row : cells_) {
        row.resize(static_cast<size_t>(cols_));
    }
    colWidths_.resize(static_cast<size_t>(cols_), 1000);
    colAlignments_.resize(static_cast<size_t>(cols_), kAlignLeft);
    headerAlignments_.resize(static_cast<size_t>(cols_), kAlignLeft);
    endResetModel();
}

QString Grid::CellText(int row, int col) const {
    if (!Exists(row, col)) {
        return {};
    }
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)].text;
}

void Grid::SetCellText(int row, int col, const QString& text) {
    if (!Exists(row, col)) {
        return;
    }
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)].text = text;
    // The header is no model row, so a change to it needs its own signal; index(row - 1, col)
    // would be invalid here.
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex at = index(row - 1, col);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
}

// Leaves this cell as the current one, unlike SetCellText, which does not move row_ and col_.
void Grid::WriteCell(int row, int col, const QString& text) {
    row_ = row;
    col_ = col;
    SetText(text);
}

// Also makes the cell current, but only if it exists.
void Grid::SetCellForeColor(int row, int col, const QColor& color) {
    if (!Exists(row, col)) {
        return;
    }
    row_ = row;
    col_ = col;
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)].foreColor = color;
    // A colour on the header row is stored without a signal, since headerData does not hand
    // colours out.
    if (row > 0) {
        const QModelIndex at = index(row - 1, col);
        emit dataChanged(at, at, {Qt::ForegroundRole});
    }
}

QColor Grid::CellForeColor(int row, int col) const {
    if (!Exists(row, col)) {
        return {};
    }
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)].foreColor;
}

int Grid::ColWidth(int col) const {
    return col >= 0 && col < cols_ ? colWidths_[static_cast<size_t>(col)] : 0;
}

void Grid::SetColWidth(int col, int twips) {
    if (col < 0 || col >= cols_) {
        return;
    }
    colWidths_[static_cast<size_t>(col)] = twips;
    emit ColWidthChanged(col, twips);
}

int Grid::ColAlignment(int col) const {
    return col >= 0 && col < cols_ ? colAlignments_[static_cast<size_t>(col)] : kAlignLeft;
}

void Grid::SetColAlignment(int col, int code) {
    if (col < 0 || col >= cols_) {
        return;
    }
    colAlignments_[static_cast<size_t>(col)] = code;
    // With the header alone there are no model rows to name in the signal. Otherwise the last one
    // is Rows() - 2.
    if (Rows() > 1) {
        emit dataChanged(index(0, col), index(Rows() - 2, col), {Qt::TextAlignmentRole});
    }
}

void Grid::SetHeaderAlignment(int col, int code) {
    if (col < 0 || col >= cols_) {
        return;
    }
    headerAlignments_[static_cast<size_t>(col)] = code;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

// The header cannot be the top row, so 0 is refused like a row past the end, and the earlier top
// row stays. The signal goes out even when the row is unchanged, so a view that has been scrolled
// away can be brought back.
void Grid::SetTopRow(int row) {
    if (row < 1 || row >= Rows()) {
        return;
    }
    topRow_ = row;
    emit TopRowChanged(row);
}

// No value means that the row does not exist, which is different from false. Until SetVisibleRows
// has been called, existing rows count as visible; the header always does.
std::optional<bool> Grid::RowIsVisible(int row) const {
    if (row < 0 || row >= Rows()) {
        return std::nullopt;
    }
    if (row == 0 || !visibleRows_) {
        return true;
    }
    return row >= visibleRows_->first && row <= visibleRows_->second;
}

void Grid::SetVisibleRows(int first, int last) {
    visibleRows_ = std::make_pair(first, last);
}

// Wipes texts and colours, header texts included, but keeps the row count, widths and alignments.
// Callers that want the headers back must write them again.
void Grid::Clear() {
    for (auto& row : cells_) {
        for (auto& cell : row) {
            cell = Cell{};
        }
    }
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    if (Rows() > 1) {
        emit dataChanged(index(0, 0), index(Rows() - 2, cols_ - 1));
    }
}

void Grid::DoubleClickRow(int row) {
    // Set before the signal, so that a slot reading the current row finds the clicked one.
    row_ = row;
    emit DblClick(row);
}

// A valid parent is a cell, and cells of a flat table have no children. The header is left out of
// the count.
int Grid::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Rows() - 1;
}

int Grid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

// Codes other than kAlignCentre are shown as left-aligned.
Qt::Alignment Grid::ToQt(int code) {
    return code == kAlignCentre ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
}

QVariant Grid::data(const QModelIndex& index, int role) const {
    const int row = index.row() + 1;
    const int col = index.column();
    if (!index.isValid() || !Exists(row, col)) {
        return {};
    }
    const Cell& cell = cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
    switch (role) {
        case Qt::DisplayRole:
            return cell.text;
        case Qt::ForegroundRole:
            // A cell without a colour of its own returns an empty value, which leaves the view to
            // use its default text colour.
            return cell.foreColor.isValid() ? QVariant(cell.foreColor) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ToQt(ColAlignment(col)));
        default:
            return {};
    }
}

QVariant Grid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        // Row labels count from 1, so the label equals the grid row: section 0 is grid row 1.
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    if (role == Qt::DisplayRole) {
        return CellText(0, section);
    }
    if (role == Qt::TextAlignmentRole && section >= 0 && section < cols_) {
        return QVariant::fromValue(ToQt(headerAlignments_[static_cast<size_t>(section)]));
    }
    return {};
}
