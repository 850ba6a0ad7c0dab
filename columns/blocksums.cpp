#include "columns/blocksums.h"

#include "tasks/taskpool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void ScanExtremes(const double* y, std::size_t begin, std::size_t end, TMeasureExtremes& e)
{
    for (std::size_t i = begin; i < end; ++i) {
        const double v = y[i];
        // Strict comparisons keep the first index on ties and never take a NaN.
        if (v < e.Min) {
            e.Min = v;
            e.MinIndex = i;
        }
        if (v > e.Max) {
            e.Max = v;
            e.MaxIndex = i;
        }
    }
}

void ScanSegments(const double* x, const double* y, std::size_t begin, std::size_t end, double& s1, double& s2)
{
    for (std::size_t i = begin; i < end; ++i) {
        s1 += SegmentIntegral(x[i], y[i], x[i + 1], y[i + 1]);
        s2 += SegmentIntegralSquare(x[i], y[i], x[i + 1], y[i + 1]);
    }
}

TMeasureExtremes NoExtremes()
{
    return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), TMeasureExtremes::npos,
            TMeasureExtremes::npos};
}

}  // namespace

TMeasureBlockSums::TBlock TMeasureBlockSums::SumBlock(const double* x, const double* y, std::size_t n, std::size_t b)
{
    const std::size_t begin = b * kBlock;
    const std::size_t end = std::min(n, begin + kBlock);
    TMeasureExtremes e = NoExtremes();
    ScanExtremes(y, begin, end, e);
    double s1 = 0.0, s2 = 0.0;
    ScanSegments(x, y, begin, std::min(end, n - 1), s1, s2);
    bool nan = false;
    for (std::size_t i = begin; i < end; ++i)
        nan |= std::isnan(y[i]);
    return {e.Min, e.Max, e.MinIndex, e.MaxIndex, s1, s2, nan};
}

void TMeasureBlockSums::Extend(const double* x, const double* y, std::size_t n)
{
    if (n <= m_n)
        return;
    // The last block held lacks its last segment (it had no next sample) and maybe samples.
    const std::size_t first = m_n == 0 ? 0 : (m_n - 1) / kBlock;
    m_n = n;
    m_blocks.resize((n + kBlock - 1) / kBlock);
    for (std::size_t b = first; b < m_blocks.size(); ++b)
        m_blocks[b] = SumBlock(x, y, n, b);
}

bool TMeasureBlockSums::Build(const double* x, const double* y, std::size_t n, unsigned threads,
                              const std::atomic<bool>* cancel)
{
    m_n = n;
    const std::size_t count = (n + kBlock - 1) / kBlock;
    m_blocks.assign(count, TBlock{});
    // Blocks [first, last), cancel looked at every 16 blocks (64k samples, some 50 µs).
    const auto fill = [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) {
            if ((b - first) % 16 == 0 && cancel && cancel->load(std::memory_order_relaxed))
                return;
            m_blocks[b] = SumBlock(x, y, n, b);
        }
    };
    // A piece is worth handing out from about 64 blocks on.
    const std::size_t pieces = std::clamp<std::size_t>(count / 64, 1, 4 * std::max(1u, threads));
    if (pieces == 1 || threads <= 1) {
        fill(0, count);
    } else {
        Tasks::ParallelFor(static_cast<int>(pieces), [&](int w) {
            fill(count * static_cast<std::size_t>(w) / pieces, count * (static_cast<std::size_t>(w) + 1) / pieces);
        }, cancel);
    }
    return !(cancel && cancel->load());
}

TMeasureExtremes TMeasureBlockSums::Extremes(const double* y, std::size_t begin, std::size_t end) const
{
    TMeasureExtremes e = NoExtremes();
    end = std::min(end, m_n);
    if (begin >= end)
        return e;
    const std::size_t firstFull = (begin + kBlock - 1) / kBlock;
    std::size_t lastFull = end / kBlock;  // blocks [firstFull, lastFull) lie inside
    if (end == m_n && end % kBlock != 0)
        ++lastFull;  // the last block is short
    if (firstFull >= lastFull) {
        ScanExtremes(y, begin, end, e);
        return e;
    }
    ScanExtremes(y, begin, firstFull * kBlock, e);
    for (std::size_t b = firstFull; b < lastFull; ++b) {
        const TBlock& block = m_blocks[b];
        if (block.Min < e.Min) {
            e.Min = block.Min;
            e.MinIndex = block.MinIndex;
        }
        if (block.Max > e.Max) {
            e.Max = block.Max;
            e.MaxIndex = block.MaxIndex;
        }
    }
    ScanExtremes(y, std::min(lastFull * kBlock, end), end, e);
    return e;
}

void TMeasureBlockSums::SegmentSums(const double* x, const double* y, std::size_t begin, std::size_t end,
                                    double& integral, double& integralSquare) const
{
    integral = 0.0;
    integralSquare = 0.0;
    if (m_n < 2)
        return;
    end = std::min(end, m_n - 1);
    if (begin >= end)
        return;
    // Block b holds segments [b * kBlock, min((b + 1) * kBlock, n - 1)): it lies inside when it
    // starts at or after begin and its last segment ends by end.
    const std::size_t firstFull = (begin + kBlock - 1) / kBlock;
    std::size_t lastFull = end / kBlock;
    if (end == m_n - 1 && end % kBlock != 0)
        ++lastFull;  // the last block stops at n - 1 whatever its length
    if (firstFull >= lastFull) {
        ScanSegments(x, y, begin, end, integral, integralSquare);
        return;
    }
    ScanSegments(x, y, begin, firstFull * kBlock, integral, integralSquare);
    for (std::size_t b = firstFull; b < lastFull; ++b) {
        integral += m_blocks[b].Integral;
        integralSquare += m_blocks[b].IntegralSquare;
    }
    const std::size_t tail = std::min(lastFull * kBlock, end);
    ScanSegments(x, y, tail, end, integral, integralSquare);
}
