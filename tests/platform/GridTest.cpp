/*
 * Tests Grid both through its own cell calls and through the Qt model interface it offers to a
 * view. The grid counts its header as row 0, while the model leaves it out, so grid row n is model
 * row n - 1. The tests cover resizing, the selected cell, colours, alignment, visibility and the
 * signals for a double click and a changed top row.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/Grid.h"

TEST(Grid, RowsGrowAndShrinkKeepingTheHeaderOutOfTheModel) {
    // The arguments are columns, then rows. The two rows include the header, which leaves one for
    // the model.
    Grid grid(3, 2);
    EXPECT_EQ(grid.rowCount(), 1);
    grid.WriteCell(0, 1, QStringLiteral("Size"));
    grid.SetRows(5);
    grid.WriteCell(4, 2, QStringLiteral("last"));
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Size");
    // Grid row 4 is model row 3.
    EXPECT_EQ(grid.data(grid.index(3, 2), Qt::DisplayRole).toString(), "last");
    // Rows 3 and 4 are dropped. Reading a cell there gives an empty text instead of failing.
    grid.SetRows(3);
    EXPECT_EQ(grid.CellText(4, 2), QString());
    grid.SetRows(5);
    EXPECT_EQ(grid.CellText(4, 2), QString()) << "dropped rows come back empty";
}

TEST(Grid, CurrentCellTextFollowsTheSelectionAndColourTheNamedCell) {
    Grid grid(3, 3);
    grid.SetRow(2);
    grid.SetCol(1);
    // SetText writes to the cell chosen by SetRow and SetCol, here (2, 1).
    grid.SetText(QStringLiteral("x"));
    EXPECT_EQ(grid.CellText(2, 1), "x");
    EXPECT_EQ(grid.Text(), "x");
    // Makes (1, 2) the last written cell while (2, 1) stays selected, so a colour put on the wrong
    // one would show.
    grid.WriteCell(1, 2, QStringLiteral("other"));
    grid.SetCellForeColor(2, 1, QColor(16, 115, 48));
    EXPECT_EQ(grid.CellForeColor(2, 1), QColor(16, 115, 48));
    EXPECT_FALSE(grid.CellForeColor(1, 2).isValid()) << "the last written cell is left alone";
    EXPECT_EQ(grid.data(grid.index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(16, 115, 48));
    grid.SetCellForeColor(5, 1, QColor(0, 51, 153));
    EXPECT_EQ(grid.Rows(), 3) << "a cell that does not exist is not made";
}

TEST(Grid, ClearEmptiesEveryCellHeaderIncluded) {
    Grid grid(2, 3);
    grid.WriteCell(0, 0, QStringLiteral("Name"));
    grid.WriteCell(2, 1, QStringLiteral("v"));
    grid.Clear();
    EXPECT_EQ(grid.CellText(0, 0), QString());
    EXPECT_EQ(grid.CellText(2, 1), QString());
    EXPECT_EQ(grid.Rows(), 3);
}

TEST(Grid, AlignmentCodesMapToLeftCentredAndCentre) {
    Grid grid(2, 2);
    grid.SetColAlignment(0, Grid::kAlignLeft);
    grid.SetColAlignment(1, Grid::kAlignCentre);
    // The header has its own alignment, set apart from that of the column's cells.
    grid.SetHeaderAlignment(1, Grid::kAlignCentre);
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(grid.data(grid.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
}

TEST(Grid, RowIsVisibleFailsForMissingRowsAndFollowsTheView) {
    Grid grid(1, 10);
    // Ten rows are numbered 0 to 9, so 10 is the first that does not exist. The answer is then
    // empty, which differs from false.
    EXPECT_FALSE(grid.RowIsVisible(10).has_value());
    EXPECT_FALSE(grid.RowIsVisible(-1).has_value());
    EXPECT_EQ(grid.RowIsVisible(9), true) << "without a view every row counts as visible";
    // Both ends are included: row 6 is visible and row 7 is not.
    grid.SetVisibleRows(3, 6);
    EXPECT_EQ(grid.RowIsVisible(2), false);
    EXPECT_EQ(grid.RowIsVisible(6), true);
    EXPECT_EQ(grid.RowIsVisible(7), false);
}

TEST(Grid, DoubleClickSelectsTheRowAndRaisesDblClick) {
    Grid grid(2, 4);
    QSignalSpy spy(&grid, &Grid::DblClick);
    grid.DoubleClickRow(3);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_EQ(grid.Row(), 3);
}

TEST(Grid, TopRowIsKeptOnlyForExistingScrollableRows) {
    Grid grid(1, 4);
    QSignalSpy spy(&grid, &Grid::TopRowChanged);
    grid.SetTopRow(3);
    // Row 9 does not exist and row 0 is the header, so both are ignored without a signal and row 3
    // stays on top.
    grid.SetTopRow(9);
    grid.SetTopRow(0);
    EXPECT_EQ(grid.TopRow(), 3);
    EXPECT_EQ(spy.count(), 1);
}
