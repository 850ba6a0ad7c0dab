/*
 * Answers minimum, maximum and first or last finite point queries over an index range by combining
 * precomputed blocks instead of reading every point. Build scans the points into level 0 and makes
 * each higher level from the one below; Extend takes in appended points. A query has Decompose cut
 * its range into raw stretches and whole blocks, then visits those pieces in order. The levels and
 * m_count are the state they share: the caller's array is not kept, so a query must be given the
 * same values the levels were built from.
 */
#include "chart/pyramid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// Fewer points than this per thread and starting threads costs more than it saves.
constexpr std::int64_t MinBlocksPerThread = 2048;

}  // namespace

// The shift makes a block 16 times as long at each level: BaseBlock, 16 x BaseBlock, 256 x
// BaseBlock. BuildUpper reads Fanout children per block, so the two agree only while Fanout is 16.
std::int64_t TPyramidLayout::BlockSize(int level)
{
    return static_cast<std::int64_t>(BaseBlock) << (4 * level);
}

// Levels are added while the top one has more than Fanout blocks, up to MaxLevels. With a Fanout
// of 16, 100 base blocks get a second level of 7 blocks, few enough to stop at 2 levels.
int TPyramidLayout::Levels(std::int64_t count)
{
    if (count <= 0)
        return 0;
    int levels = 1;
    while (levels < MaxLevels && Blocks(levels - 1, count) > Fanout)
        ++levels;
    return levels;
}

std::int64_t TPyramidLayout::Blocks(int level, std::int64_t count)
{
    const std::int64_t size = BlockSize(level);
    return (count + size - 1) / size;
}

// Pieces come out in ascending order without gaps or overlap. Level -1 means raw points [Begin,
// End); otherwise Begin is a block number and End is unused. The callers give out room for
// MaxPieces, and begin must not be negative. With B for a BaseBlock above 5, a Fanout of 16 and
// two levels, [14B + 3, 33B + 5) becomes raw points up to 15B, level-0 block 15, level-1 block 1
// (16B to 32B), level-0 block 32 and the last 5 points raw.
int TPyramidLayout::Decompose(std::int64_t begin, std::int64_t end, int levels, TPiece* out)
{
    int n = 0;
    std::int64_t i = begin;
    if (i >= end)
        return 0;
    const std::int64_t headEnd = std::min(end, (i + BaseBlock - 1) / BaseBlock * BaseBlock);
    if (headEnd > i || levels == 0) {
        out[n++] = {-1, i, levels == 0 ? end : headEnd};
        i = levels == 0 ? end : headEnd;
    }
    if (i >= end)
        return n;
    // Up: finer blocks until i sits on a boundary of the next level, as long as they fit.
    int level = 0;
    while (level + 1 < levels) {
        const std::int64_t size = BlockSize(level);
        const std::int64_t next = BlockSize(level + 1);
        while (i % next != 0 && i + size <= end) {
            out[n++] = {level, i / size, 0};
            i += size;
        }
        // Going up needs both a boundary and room: from an unaligned i, i / size would name a
        // block that starts before i.
        if (i % next != 0 || i + next > end)
            break;
        ++level;
    }
    // Down: the largest blocks that still fit, then ever finer ones.
    for (; level >= 0; --level) {
        const std::int64_t size = BlockSize(level);
        // Only blocks lying wholly before end are taken. The queries clamp end to m_count, so a
        // partial last block never becomes a piece and its points are read raw.
        while (i + size <= end) {
            out[n++] = {level, i / size, 0};
            i += size;
        }
    }
    if (i < end)
        out[n++] = {-1, i, end};
    return n;
}

void TMinMaxPyramid::TLevel::Resize(std::size_t blocks)
{
    Min.resize(blocks);
    Max.resize(blocks);
    MinIndex.resize(blocks);
    MaxIndex.resize(blocks);
}

void TMinMaxPyramid::Clear()
{
    m_levels.clear();
    m_count = 0;
}

// Counts reserved capacity rather than size. Max and MaxIndex are taken to match Min and MinIndex,
// since Resize sizes the four together.
std::size_t TMinMaxPyramid::Bytes() const
{
    std::size_t bytes = 0;
    for (const TLevel& level : m_levels)
        bytes += level.Min.capacity() * sizeof(double) * 2 + level.MinIndex.capacity() * sizeof(std::int32_t) * 2;
    return bytes;
}

void TMinMaxPyramid::BuildBase(const double* values, std::int64_t firstBlock, std::int64_t lastBlock)
{
    TLevel& base = m_levels[0];
    for (std::int64_t b = firstBlock; b < lastBlock; ++b) {
        const std::int64_t start = b * TPyramidLayout::BaseBlock;
        const int n = static_cast<int>(std::min<std::int64_t>(TPyramidLayout::BaseBlock, m_count - start));
        const double* p = values + start;
        // Four independent lanes so the comparisons do not wait on each other; y - y is 0 for
        // a finite value and NaN otherwise, so `bad` tells whether the slow pass is needed.
        double lo[4] = {Inf, Inf, Inf, Inf};
        double hi[4] = {-Inf, -Inf, -Inf, -Inf};
        double bad[4] = {0, 0, 0, 0};
        int j = 0;
        for (; j + 4 <= n; j += 4) {
            for (int l = 0; l < 4; ++l) {
                const double y = p[j + l];
                // A comparison with NaN is false, so NaN never enters lo or hi. An infinity can
                // enter, and the slow pass then replaces the result.
                lo[l] = y < lo[l] ? y : lo[l];
                hi[l] = y > hi[l] ? y : hi[l];
                bad[l] += y - y;
            }
        }
        for (; j < n; ++j) {
            const double y = p[j];
            lo[0] = y < lo[0] ? y : lo[0];
            hi[0] = y > hi[0] ? y : hi[0];
            bad[0] += y - y;
        }
        double mn = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
        double mx = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
        // One NaN or infinity in the block makes the sum NaN, which equals nothing, so the
        // extremes are taken again from the finite points alone.
        if (!(bad[0] + bad[1] + bad[2] + bad[3] == 0.0)) {
            mn = Inf;
            mx = -Inf;
            for (j = 0; j < n; ++j) {
                if (!std::isfinite(p[j]))
                    continue;
                mn = p[j] < mn ? p[j] : mn;
                mx = p[j] > mx ? p[j] : mx;
            }
        }
        std::int32_t minIndex = -1;
        std::int32_t maxIndex = -1;
        // Positions are looked up once the extremes are known, which keeps indices out of the
        // lanes. Both values occur in this block, so each search ends, and at the earliest match.
        // A block without a finite point keeps mn at Inf and gets index -1, the mark the other
        // methods test.
        if (mn != Inf) {
            int k = 0;
            while (p[k] != mn)
                ++k;
            minIndex = static_cast<std::int32_t>(start + k);
            k = 0;
            while (p[k] != mx)
                ++k;
            maxIndex = static_cast<std::int32_t>(start + k);
        }
        base.Min[static_cast<std::size_t>(b)] = mn;
        base.Max[static_cast<std::size_t>(b)] = mx;
        base.MinIndex[static_cast<std::size_t>(b)] = minIndex;
        base.MaxIndex[static_cast<std::size_t>(b)] = maxIndex;
    }
}

// Reads only the level below, which must be up to date first, so callers work upwards from level
// 1. The last block may have fewer than Fanout children.
void TMinMaxPyramid::BuildUpper(int level, std::int64_t firstBlock)
{
    const TLevel& below = m_levels[static_cast<std::size_t>(level - 1)];
    TLevel& here = m_levels[static_cast<std::size_t>(level)];
    const std::int64_t blocks = static_cast<std::int64_t>(here.Min.size());
    const std::int64_t belowBlocks = static_cast<std::int64_t>(below.Min.size());
    for (std::int64_t b = firstBlock; b < blocks; ++b) {
        double mn = Inf, mx = -Inf;
        std::int32_t minIndex = -1, maxIndex = -1;
        const std::int64_t end = std::min(belowBlocks, (b + 1) * TPyramidLayout::Fanout);
        for (std::int64_t c = b * TPyramidLayout::Fanout; c < end; ++c) {
            const auto k = static_cast<std::size_t>(c);
            if (below.MinIndex[k] < 0)
                continue;
            // Strict: on a tie the earlier child, so the earliest point, wins.
            if (minIndex < 0 || below.Min[k] < mn) {
                mn = below.Min[k];
                minIndex = below.MinIndex[k];
            }
            if (maxIndex < 0 || below.Max[k] > mx) {
                mx = below.Max[k];
                maxIndex = below.MaxIndex[k];
            }
        }
        const auto k = static_cast<std::size_t>(b);
        here.Min[k] = mn;
        here.Max[k] = mx;
        here.MinIndex[k] = minIndex;
        here.MaxIndex[k] = maxIndex;
    }
}

void TMinMaxPyramid::Build(const double* values, int count, int threads)
{
    Clear();
    if (count <= 0)
        return;
    m_count = count;
    const int levels = TPyramidLayout::Levels(count);
    m_levels.resize(static_cast<std::size_t>(levels));
    for (int l = 0; l < levels; ++l)
        m_levels[static_cast<std::size_t>(l)].Resize(static_cast<std::size_t>(TPyramidLayout::Blocks(l, count)));

    const std::int64_t blocks = TPyramidLayout::Blocks(0, count);
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The cap keeps the average share at MinBlocksPerThread or more: 10000 blocks with 8 threads
    // allowed give 10000 / 2048 = 4 threads of 2500 blocks. Under 4096 blocks the calling thread
    // works alone.
    threads = static_cast<int>(std::clamp<std::int64_t>(blocks / MinBlocksPerThread, 1, threads));
    if (threads == 1) {
        BuildBase(values, 0, blocks);
    } else {
        // Each thread writes its own range of level-0 blocks; nothing is shared but the input.
        std::vector<std::thread> workers;
        workers.reserve(static_cast<std::size_t>(threads - 1));
        const std::int64_t share = (blocks + threads - 1) / threads;
        for (int t = 1; t < threads; ++t) {
            const std::int64_t first = std::min(blocks, t * share);
            const std::int64_t last = std::min(blocks, first + share);
            workers.emplace_back([this, values, first, last] { BuildBase(values, first, last); });
        }
        BuildBase(values, 0, std::min(blocks, share));
        // The joins must come before the upper levels are built, because BuildUpper reads what the
        // workers wrote.
        for (std::thread& w : workers)
            w.join();
    }
    for (int l = 1; l < levels; ++l)
        BuildUpper(l, 0);
}

// Handles appended points only. Points before the old count must be unchanged, since apart from
// those in the block at the old end they are not read again. A count that is no larger does
// nothing, so a shortened or edited series needs Build.
void TMinMaxPyramid::Extend(const double* values, int count)
{
    const int old = m_count;
    if (count <= old)
        return;
    if (old == 0) {
        Build(values, count);
        return;
    }
    m_count = count;
    const int levels = TPyramidLayout::Levels(count);
    m_levels.resize(static_cast<std::size_t>(levels));
    for (int l = 0; l < levels; ++l)
        m_levels[static_cast<std::size_t>(l)].Resize(static_cast<std::size_t>(TPyramidLayout::Blocks(l, count)));
    // The block holding the old last point may have been partial: it is recomputed too.
    BuildBase(values, old / TPyramidLayout::BaseBlock, TPyramidLayout::Blocks(0, count));
    for (int l = 1; l < levels; ++l)
        BuildUpper(l, old / TPyramidLayout::BlockSize(l));
}

// Pieces arrive in ascending order and the comparisons are strict, so the earliest point wins a
// tie, as it does inside the blocks. Points from m_count on are ignored, and both indices stay -1
// when the range is empty or holds no finite point.
TMinMaxPyramid::TExtremes TMinMaxPyramid::Extremes(const double* values, int begin, int end) const
{
    TExtremes out;
    double mn = Inf, mx = -Inf;
    TPyramidLayout::TPiece pieces[TPyramidLayout::MaxPieces];
    const int n = TPyramidLayout::Decompose(begin, std::min(end, m_count), Levels(), pieces);
    for (int p = 0; p < n; ++p) {
        const TPyramidLayout::TPiece& piece = pieces[p];
        if (piece.Level < 0) {
            for (auto i = static_cast<int>(piece.Begin); i < piece.End; ++i) {
                const double y = values[i];
                if (!std::isfinite(y))
                    continue;
                if (out.MinIndex < 0 || y < mn) {
                    mn = y;
                    out.MinIndex = i;
                }
                if (out.MaxIndex < 0 || y > mx) {
                    mx = y;
                    out.MaxIndex = i;
                }
            }
            continue;
        }
        const TLevel& level = m_levels[static_cast<std::size_t>(piece.Level)];
        const auto k = static_cast<std::size_t>(piece.Begin);
        if (level.MinIndex[k] < 0)
            continue;
        if (out.MinIndex < 0 || level.Min[k] < mn) {
            mn = level.Min[k];
            out.MinIndex = level.MinIndex[k];
        }
        if (out.MaxIndex < 0 || level.Max[k] > mx) {
            mx = level.Max[k];
            out.MaxIndex = level.MaxIndex[k];
        }
    }
    return out;
}

// MinIndex says where the minimum is, not the first finite point, but a non-negative one proves
// the block holds a finite point. So each level follows its first child marked that way, without
// ever backing up, and the search ends with a scan of one base block.
int TMinMaxPyramid::DescendFirst(const double* values, int level, std::int64_t block) const
{
    if (level == 0) {
        const std::int64_t start = block * TPyramidLayout::BaseBlock;
        const std::int64_t end = std::min<std::int64_t>(start + TPyramidLayout::BaseBlock, m_count);
        for (std::int64_t i = start; i < end; ++i)
            if (std::isfinite(values[i]))
                return static_cast<int>(i);
        return -1;
    }
    const TLevel& below = m_levels[static_cast<std::size_t>(level - 1)];
    const std::int64_t end = std::min<std::int64_t>((block + 1) * TPyramidLayout::Fanout, static_cast<std::int64_t>(below.Min.size()));
    for (std::int64_t c = block * TPyramidLayout::Fanout; c < end; ++c)
        if (below.MinIndex[static_cast<std::size_t>(c)] >= 0)
            return DescendFirst(values, level - 1, c);
    return -1;
}

// The mirror of DescendFirst, walking from the end. Clipping end to the existing children and to
// m_count matters more here: the walk starts there, and in a short last block it would otherwise
// begin past the data.
int TMinMaxPyramid::DescendLast(const double* values, int level, std::int64_t block) const
{
    if (level == 0) {
        const std::int64_t start = block * TPyramidLayout::BaseBlock;
        const std::int64_t end = std::min<std::int64_t>(start + TPyramidLayout::BaseBlock, m_count);
        for (std::int64_t i = end - 1; i >= start; --i)
            if (std::isfinite(values[i]))
                return static_cast<int>(i);
        return -1;
    }
    const TLevel& below = m_levels[static_cast<std::size_t>(level - 1)];
    const std::int64_t end = std::min<std::int64_t>((block + 1) * TPyramidLayout::Fanout, static_cast<std::int64_t>(below.Min.size()));
    for (std::int64_t c = end - 1; c >= block * TPyramidLayout::Fanout; --c)
        if (below.MinIndex[static_cast<std::size_t>(c)] >= 0)
            return DescendLast(values, level - 1, c);
    return -1;
}

// The first piece with a finite point settles the answer, so later pieces are not looked at. A
// block is judged by its index alone, and values are read only in raw pieces and in the base block
// the descent reaches.
int TMinMaxPyramid::FirstFinite(const double* values, int begin, int end) const
{
    TPyramidLayout::TPiece pieces[TPyramidLayout::MaxPieces];
    const int n = TPyramidLayout::Decompose(begin, std::min(end, m_count), Levels(), pieces);
    for (int p = 0; p < n; ++p) {
        const TPyramidLayout::TPiece& piece = pieces[p];
        if (piece.Level < 0) {
            for (std::int64_t i = piece.Begin; i < piece.End; ++i)
                if (std::isfinite(values[i]))
                    return static_cast<int>(i);
        } else if (m_levels[static_cast<std::size_t>(piece.Level)].MinIndex[static_cast<std::size_t>(piece.Begin)] >= 0) {
            return DescendFirst(values, piece.Level, piece.Begin);
        }
    }
    return -1;
}

int TMinMaxPyramid::LastFinite(const double* values, int begin, int end) const
{
    TPyramidLayout::TPiece pieces[TPyramidLayout::MaxPieces];
    const int n = TPyramidLayout::Decompose(begin, std::min(end, m_count), Levels(), pieces);
    // Decompose lists pieces in ascending order, so walking them backwards, and each raw piece
    // from its end, makes the first hit the last finite point.
    for (int p = n - 1; p >= 0; --p) {
        const TPyramidLayout::TPiece& piece = pieces[p];
        if (piece.Level < 0) {
            for (std::int64_t i = piece.End - 1; i >= piece.Begin; --i)
                if (std::isfinite(values[i]))
                    return static_cast<int>(i);
        } else if (m_levels[static_cast<std::size_t>(piece.Level)].MinIndex[static_cast<std::size_t>(piece.Begin)] >= 0) {
            return DescendLast(values, piece.Level, piece.Begin);
        }
    }
    return -1;
}
