#pragma once
// The panel grid: how many rows and columns, and each panel's rectangle, from the number of
// panels and the client size alone. Pure integer arithmetic (int, division truncating toward
// zero), O(log width) for the grid and O(1) per panel.

#include <QRect>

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

// Titles that fit: the chart title from 80 pixels of panel height, the bottom-axis title
// from 160.
constexpr bool ChartTitleFits(int panelHeight) { return panelHeight >= 80; }
constexpr bool BottomTitleFits(int panelHeight) { return panelHeight >= 160; }
