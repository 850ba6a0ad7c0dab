// The panel grid: its shape, each panel's cell, and the order that keeps a pair in one column.

#include "panels/gridlayout.h"

TGridLayout ComputeGrid(int n, int clientWidth, int clientHeight)
{
    if (n <= 0)
        return {};
    int h = (clientHeight - 2) / n;
    int c = 1;
    int w = clientWidth;
    int r = n;
    if (h < 200) {
        // The estimate is doubled rather than recomputed from the new row count, and the halving
        // that takes the width below 400 still counts: both shape the grids users know.
        // Ends because w halves on every pass.
        for (;;) {
            h = 2 * h;
            r = r / 2 + r % 2;
            w = w / 2;
            c = 2 * c;
            if (w < 400 || h >= 200)
                break;
        }
    }
    return {r, c, clientWidth / c, (clientHeight - 2) / r};
}

QRect GridCell(const TGridLayout& grid, int index)
{
    if (grid.Rows <= 0)
        return {};  // the empty grid has no cells
    const int column = index / grid.Rows;  // 0-based; panels fill a column top to bottom first
    const int row = index % grid.Rows;
    return {column * grid.Width + 1, row * grid.Height + 1, grid.Width - 1, grid.Height};
}

std::vector<int> KeepPairsInColumns(const std::vector<int>& sizes, int rows)
{
    const auto n = sizes.size();
    std::vector<int> order;
    order.reserve(n);
    std::vector<bool> placed(n, false);
    std::size_t next = 0;  // the first group not placed
    long long cell = 0;
    while (order.size() < n) {
        while (placed[next])
            ++next;
        std::size_t take = next;
        if (sizes[next] == 2 && rows > 1 && cell % rows == rows - 1) {
            for (std::size_t j = next + 1; j < n; ++j)
                if (!placed[j] && sizes[j] == 1) {
                    take = j;
                    break;
                }
        }
        placed[take] = true;
        order.push_back(static_cast<int>(take));
        cell += sizes[take];
    }
    return order;
}
