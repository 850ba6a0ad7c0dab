#pragma once
// Per-block summaries of one vector for window measurements: for each block of kBlock samples
// the minimum and maximum of y (with the first index where each occurs), whether it holds a NaN,
// and the sums, over the segments that start in the block, of the trapezoid integral of y and
// the exact integral of y^2 of the linear segment. A window then costs the blocks it covers plus
// at most two partial blocks read directly: O(n / kBlock + kBlock) instead of O(n).
//
// Size: 56 bytes per 4096 samples (about 0.2 % of the columns). Built in one pass over x and y.
// The sums keep no pointer into the columns: a read of the partial blocks takes the values from
// its caller, who holds the columns (so the sums may outlive a file without reading freed memory).
// The sums add the same terms as a direct pass, block by block, so they agree with it up to
// the rounding of the order of addition.

#include <atomic>
#include <cstddef>
#include <vector>

// The integrals of the linear segment from (x1, y1) to (x2, y2): of y, and of y^2.
inline double SegmentIntegral(double x1, double y1, double x2, double y2)
{
    return (x2 - x1) * (y1 + y2) * 0.5;
}
inline double SegmentIntegralSquare(double x1, double y1, double x2, double y2)
{
    return (x2 - x1) * (y1 * y1 + y1 * y2 + y2 * y2) / 3.0;
}

struct TMeasureExtremes {
    double Min;
    double Max;
    std::size_t MinIndex;  // first index holding Min; npos when no sample was comparable (NaN)
    std::size_t MaxIndex;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

class TMeasureBlockSums {
public:
    static constexpr std::size_t kBlock = 4096;

    TMeasureBlockSums() = default;
    void Build(const double* x, const double* y, std::size_t n) { Build(x, y, n, 1, nullptr); }
    // The same sums with the blocks shared out over `threads` threads (each block is its own
    // pass, so the result does not depend on the count). Looks at cancel every few blocks and
    // returns false, with the sums unusable, once it is set.
    bool Build(const double* x, const double* y, std::size_t n, unsigned threads, const std::atomic<bool>* cancel);

    // x[0, Count()) and y[0, Count()) must be what the sums were built of; adds samples
    // [Count(), n): only the last block held and the new ones are summed, so a growing column
    // costs the samples it adds. The same sums as Build over all n.
    void Extend(const double* x, const double* y, std::size_t n);
    // The samples the sums were built of.
    std::size_t Count() const { return m_n; }
    // min and max of y over samples [begin, end) (begin < end <= n), first indices on ties; y is
    // the column the sums were built of.
    TMeasureExtremes Extremes(const double* y, std::size_t begin, std::size_t end) const;
    // Sums over the segments [begin, end): segment i joins sample i and i + 1 (end <= n - 1), of
    // the columns the sums were built of.
    void SegmentSums(const double* x, const double* y, std::size_t begin, std::size_t end, double& integral,
                     double& integralSquare) const;

    std::size_t BlockCount() const { return m_blocks.size(); }
    // The extremes of block b (samples [b * kBlock, (b + 1) * kBlock)).
    double BlockMin(std::size_t b) const { return m_blocks[b].Min; }
    double BlockMax(std::size_t b) const { return m_blocks[b].Max; }
    // True when a sample of block b is NaN: its min and max then say nothing of the NaN ones.
    bool BlockHasNaN(std::size_t b) const { return m_blocks[b].HasNaN; }

private:
    struct TBlock;
    // Block b of samples [0, n).
    static TBlock SumBlock(const double* x, const double* y, std::size_t n, std::size_t b);

    struct TBlock {
        double Min;
        double Max;
        std::size_t MinIndex;
        std::size_t MaxIndex;
        double Integral;        // segments i in the block with i + 1 < n
        double IntegralSquare;
        bool HasNaN;
    };
    std::size_t m_n{};
    std::vector<TBlock> m_blocks;
};
