#pragma once
// The panel grid: how many rows and columns, and each panel's rectangle, from the number of
// panels and the client size alone. Pure integer arithmetic (int, division truncating toward
// zero), O(log width) for the grid and O(1) per panel.

#include <QRect>

#include <vector>

struct TGridLayout {
    int Rows{0};
    int Columns{0};
    int Width{0};   // column width; a panel is one pixel narrower
    int Height{0};  // panel height
};

// n panels in a clientWidth x clientHeight area. n <= 0 gives an empty grid.
TGridLayout ComputeGrid(int n, int clientWidth, int clientHeight);

// Rectangle of panel `index` (0-based, in layout order): the grid fills column by column.
// The empty grid gives an empty rectangle.
QRect GridCell(const TGridLayout& grid, int index);

// The order of groups of panels in a grid of `rows` rows filled column by column, where a group
// is one panel (size 1) or a panel with the one that goes under it (size 2): a pair that would
// start on a column's last row lets the next single panel take that cell, so the pair stays in
// one column. Gives the groups' indices; the groups keep their order otherwise, and a pair with
// no single panel after it to let by spans the columns' break. O(groups^2), for a few panels.
std::vector<int> KeepPairsInColumns(const std::vector<int>& sizes, int rows);

// Titles that fit: the chart title from 80 pixels of panel height, the bottom-axis title
// from 160.
constexpr bool ChartTitleFits(int panelHeight) { return panelHeight >= 80; }
constexpr bool BottomTitleFits(int panelHeight) { return panelHeight >= 160; }
