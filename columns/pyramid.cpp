/*
 * Summarises a column of doubles in fixed blocks, level upon level, and answers range queries from
 * those summaries plus a few raw points at the edges. Building runs bottom up: level 0 is read
 * from the values, then each upper level from the blocks of the level below it. Queries clip their
 * end to the points covered, have Decompose cut the range into pieces in index order, and walk
 * these pieces. The column itself is not kept, so callers pass the same values again to each
 * query. An index of -1 in a block marks it as having no finite value, and the searches use that
 * mark to pass over it.
 */
#include "columns/pyramid.h"

#include "tasks/taskpool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Doubles as the start value of a minimum and as the mark for "nothing finite seen": no finite
// value equals it, so a minimum still at Inf proves there was none.
constexpr double Inf = std::numeric_limits<double>::infinity();

// Fewer points than this per thread and starting threads costs more than it saves.
constexpr std::int64_t MinBlocksPerThread = 2048;

}  // namespace

// Each level shifts three bits further, a factor of 8: 64, 512, 4096 points and so on. The cast
// comes before the shift, so callers' products and sums with the size stay in 64 bits.
std::int64_t TPyramidLayout::BlockSize(int level)
{
    return static_cast<std::int64_t>(BaseBlock) << (FanoutBits * level);
}

int TPyramidLayout::Levels(std::int64_t count)
{
    if (count <= 0)
        return 0;
    int levels = 1;
    // Adds a level while the topmost one so far has more than 8 blocks. 512 points make 8 blocks
    // and stay at one level; 513 make 9 and get a second level of 2 blocks.
    while (levels < MaxLevels && Blocks(levels - 1, count) > Fanout)
        ++levels;
    return levels;
}

std::int64_t TPyramidLayout::Blocks(int level, std::int64_t count)
{
    const std::int64_t size = BlockSize(level);
    // Rounds up, so a partial last block counts: 130 points give (130 + 63) / 64 = 3 blocks on
    // level 0.
    return (count + size - 1) / size;
}

// Climbs to coarser blocks while the position allows it, then descends again towards the end. With
// two levels, [50, 700) becomes raw [50, 64), level-0 blocks 1 to 7 up to point 512, blocks 8 and
// 9 since a 512-point block would pass 700, then raw [640, 700).
int TPyramidLayout::Decompose(std::int64_t begin, std::int64_t end, int levels, TPiece* out)
{
    int n = 0;
    std::int64_t i = begin;
    if (i >= end)
        return 0;
    // The next multiple of 64 at or after begin, cut to end. An aligned begin gives no head piece,
    // and a range inside one block, such as [10, 20), becomes a single raw run.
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
        // Either the finer blocks ran out of room before the boundary or the coarser block would
        // pass the end. Both mean that climbing is over, and the descent starts from the current
        // level.
        if (i % next != 0 || i + next > end)
            break;
        ++level;
    }
    // Down: the largest blocks that still fit, then ever finer ones.
    for (; level >= 0; --level) {
        const std::int64_t size = BlockSize(level);
        while (i + size <= end) {
            out[n++] = {level, i / size, 0};
            i += size;
        }
    }
    if (i < end)
        out[n++] = {-1, i, end};
    return n;
}

namespace {

// Only a hint to the processor: it changes no result, and with other compilers it does nothing.
inline void PrefetchLine(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace

void TMinMaxPyramid::Clear()
{
    m_levels.clear();
    m_count = 0;
}

std::size_t TMinMaxPyramid::Bytes() const
{
    std::size_t bytes = 0;
    // Counts the capacity, so storage a vector holds beyond its size is included.
    for (const TLevel& level : m_levels)
        bytes += level.capacity() * sizeof(TBlock);
    return bytes;
}

namespace {

// The smallest and largest finite value of p[0, n); Inf and -Inf when none is finite. Four
// lanes in registers; a NaN fails every comparison, so it never enters, and an infinity, which
// does, sends the block through a careful pass.
inline void RawExtremesOf(const double* p, std::int64_t n, double& mn, double& mx)
{
    double lo0 = Inf, lo1 = Inf, lo2 = Inf, lo3 = Inf;
    double hi0 = -Inf, hi1 = -Inf, hi2 = -Inf, hi3 = -Inf;
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double a = p[i], b = p[i + 1], c = p[i + 2], d = p[i + 3];
        // The held value is the one kept when the comparison is false, which is what keeps NaN
        // out. Swapping the operands' roles would let it in.
        lo0 = a < lo0 ? a : lo0;
        lo1 = b < lo1 ? b : lo1;
        lo2 = c < lo2 ? c : lo2;
        lo3 = d < lo3 ? d : lo3;
        hi0 = a > hi0 ? a : hi0;
        hi1 = b > hi1 ? b : hi1;
        hi2 = c > hi2 ? c : hi2;
        hi3 = d > hi3 ? d : hi3;
    }
    // The up to three values left over go into lane 0, which is merged with the others below.
    for (; i < n; ++i) {
        lo0 = p[i] < lo0 ? p[i] : lo0;
        hi0 = p[i] > hi0 ? p[i] : hi0;
    }
    mn = std::min(std::min(lo0, lo1), std::min(lo2, lo3));
    mx = std::max(std::max(hi0, hi1), std::max(hi2, hi3));
    // Only -Inf can pull the minimum down to -Inf and only +Inf can push the maximum up to Inf, so
    // this catches each infinity that entered. The lanes may have lost the finite extreme to it,
    // hence the restart from scratch.
    if (mn == -Inf || mx == Inf) {
        mn = Inf;
        mx = -Inf;
        for (i = 0; i < n; ++i) {
            if (!std::isfinite(p[i]))
                continue;
            mn = p[i] < mn ? p[i] : mn;
            mx = p[i] > mx ? p[i] : mx;
        }
    }
}

}  // namespace

// Needs m_count set and level 0 already sized, as it writes blocks in place by number. Calls on
// separate block ranges touch separate elements, so they may run at the same time.
void TMinMaxPyramid::BuildBase(const double* values, std::int64_t firstBlock, std::int64_t lastBlock)
{
    TLevel& base = m_levels[0];
    for (std::int64_t b = firstBlock; b < lastBlock; ++b) {
        const std::int64_t start = b * TPyramidLayout::BaseBlock;
        // The column's last block may be short; its length comes from m_count, not from the
        // caller's range.
        const int n = static_cast<int>(std::min<std::int64_t>(TPyramidLayout::BaseBlock, m_count - start));
        const double* p = values + start;
        double mn = Inf, mx = -Inf;
        RawExtremesOf(p, n, mn, mx);
        std::int32_t minIndex = -1;
        std::int32_t maxIndex = -1;
        // With a finite value present both extremes occur in the block, so the searches need no
        // bound. Searching from the front gives the earliest point holding each.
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
        base[static_cast<std::size_t>(b)] = TBlock{mn, mx, minIndex, maxIndex};
    }
}

void TMinMaxPyramid::BuildUpper(int level, std::int64_t firstBlock)
{
    const TLevel& below = m_levels[static_cast<std::size_t>(level - 1)];
    TLevel& here = m_levels[static_cast<std::size_t>(level)];
    const std::int64_t blocks = static_cast<std::int64_t>(here.size());
    const std::int64_t belowBlocks = static_cast<std::int64_t>(below.size());
    // Runs to the end of the level, from children that must be complete already.
    for (std::int64_t b = firstBlock; b < blocks; ++b) {
        double mn = Inf, mx = -Inf;
        std::int32_t minIndex = -1, maxIndex = -1;
        const std::int64_t end = std::min(belowBlocks, (b + 1) * TPyramidLayout::Fanout);
        for (std::int64_t c = b * TPyramidLayout::Fanout; c < end; ++c) {
            const TBlock& child = below[static_cast<std::size_t>(c)];
            // MinIndex and MaxIndex are set together, so testing one tells that the child has
            // neither.
            if (child.MinIndex < 0)
                continue;
            // Strict: on a tie the earlier child, so the earliest point, wins.
            if (minIndex < 0 || child.Min < mn) {
                mn = child.Min;
                minIndex = child.MinIndex;
            }
            if (maxIndex < 0 || child.Max > mx) {
                mx = child.Max;
                maxIndex = child.MaxIndex;
            }
        }
        here[static_cast<std::size_t>(b)] = TBlock{mn, mx, minIndex, maxIndex};
    }
}

void TMinMaxPyramid::Build(const double* values, int count, int threads)
{
    Clear();
    if (count <= 0)
        return;
    // Set before the base is built, since BuildBase reads it to find where the last block ends.
    m_count = count;
    const int levels = TPyramidLayout::Levels(count);
    m_levels.resize(static_cast<std::size_t>(levels));
    for (int l = 0; l < levels; ++l)
        m_levels[static_cast<std::size_t>(l)].resize(static_cast<std::size_t>(TPyramidLayout::Blocks(l, count)));

    const std::int64_t blocks = TPyramidLayout::Blocks(0, count);
    if (threads <= 0)
        threads = Tasks::Concurrency();
    // Limits the threads by the work: 1,000,000 points are 15625 blocks, and 15625 / 2048 allows 7
    // at most.
    threads = static_cast<int>(std::clamp<std::int64_t>(blocks / MinBlocksPerThread, 1, threads));
    if (threads == 1) {
        BuildBase(values, 0, blocks);
    } else {
        // Each piece writes its own range of level-0 blocks; nothing is shared but the input.
        // A few pieces per thread, so a paint that comes meanwhile finds workers soon.
        const int pieces = static_cast<int>(std::min<std::int64_t>(4 * threads, blocks / MinBlocksPerThread));
        // Rounded up so the pieces cover all blocks. 15625 blocks in 7 pieces give a share of
        // 2233, and the last piece takes the remaining 2227.
        const std::int64_t share = (blocks + pieces - 1) / pieces;
        Tasks::ParallelFor(pieces, [&](int t) {
            const std::int64_t first = std::min(blocks, t * share);
            BuildBase(values, first, std::min(blocks, first + share));
        });
    }
    // One level after another, since each reads the finished level below it. The work is small
    // next to level 0, with an eighth of the blocks at each step.
    for (int l = 1; l < levels; ++l)
        BuildUpper(l, 0);
}

void TMinMaxPyramid::Extend(const double* values, int count)
{
    const int old = m_count;
    // A count that is not larger changes nothing; a column that became shorter needs Build.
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
        m_levels[static_cast<std::size_t>(l)].resize(static_cast<std::size_t>(TPyramidLayout::Blocks(l, count)));
    // The block holding the old last point may have been partial: it is recomputed too.
    BuildBase(values, old / TPyramidLayout::BaseBlock, TPyramidLayout::Blocks(0, count));
    for (int l = 1; l < levels; ++l)
        BuildUpper(l, old / TPyramidLayout::BlockSize(l));
}

namespace {

// Extremes of the finite values in values[begin, end) merged into (mn, minIndex) and (mx,
// maxIndex), the earliest point winning ties. Two passes: the extremes in independent lanes
// with selects instead of branches (noisy data would mispredict), then the index of the first
// point holding each, only when it improves on what is held.
void RawExtremes(const double* values, std::int64_t begin, std::int64_t end, double& mn, int& minIndex, double& mx,
                 int& maxIndex)
{
    double pieceMin = Inf, pieceMax = -Inf;
    RawExtremesOf(values + begin, end - begin, pieceMin, pieceMax);
    // Strict, so a tie with an earlier piece keeps the index held and skips the search. An empty
    // or wholly non-finite piece gives Inf and never gets in.
    if (pieceMin < mn) {
        mn = pieceMin;
        std::int64_t k = begin;
        while (values[k] != pieceMin)
            ++k;
        minIndex = static_cast<int>(k);
    }
    if (pieceMax > mx) {
        mx = pieceMax;
        std::int64_t k = begin;
        while (values[k] != pieceMax)
            ++k;
        maxIndex = static_cast<int>(k);
    }
}

}  // namespace

TMinMaxPyramid::TExtremes TMinMaxPyramid::Extremes(const double* values, int begin, int end) const
{
    TExtremes out;
    // Starting from the infinities, a strict comparison takes the first finite value.
    double mn = Inf, mx = -Inf;
    TPyramidLayout::TPiece pieces[TPyramidLayout::MaxPieces];
    // Points past m_count are left out of the answer. Begin is not clipped and must not be
    // negative.
    const int n = TPyramidLayout::Decompose(begin, std::min(end, m_count), Levels(), pieces);
    for (int p = 0; p < n; ++p) {
        const TPyramidLayout::TPiece& piece = pieces[p];
        if (piece.Level < 0) {
            RawExtremes(values, piece.Begin, piece.End, mn, out.MinIndex, mx, out.MaxIndex);
            continue;
        }
        const TBlock& block = m_levels[static_cast<std::size_t>(piece.Level)][static_cast<std::size_t>(piece.Begin)];
        // A block without finite values holds Min = Inf and Max = -Inf: never taken.
        if (block.Min < mn) {
            mn = block.Min;
            out.MinIndex = block.MinIndex;
        }
        if (block.Max > mx) {
            mx = block.Max;
            out.MaxIndex = block.MaxIndex;
        }
    }
    // With nothing finite in the range these are Inf and -Inf, so callers should test the indices
    // for -1.
    out.Min = mn;
    out.Max = mx;
    return out;
}

// Follows the first child with a finite value down to its 64 points, which are scanned. The stored
// MinIndex cannot serve as the answer: it is where the smallest value lies, not the first finite
// one.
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
    const std::int64_t end = std::min<std::int64_t>((block + 1) * TPyramidLayout::Fanout, static_cast<std::int64_t>(below.size()));
    for (std::int64_t c = block * TPyramidLayout::Fanout; c < end; ++c)
        if (below[static_cast<std::size_t>(c)].MinIndex >= 0)
            return DescendFirst(values, level - 1, c);
    return -1;
}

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
    // The level's last block may have fewer than 8 children: with 600 points, level-1 block 1
    // starts at child 8 but level 0 ends at block 9. The backward scan must start there.
    const std::int64_t end = std::min<std::int64_t>((block + 1) * TPyramidLayout::Fanout, static_cast<std::int64_t>(below.size()));
    for (std::int64_t c = end - 1; c >= block * TPyramidLayout::Fanout; --c)
        if (below[static_cast<std::size_t>(c)].MinIndex >= 0)
            return DescendLast(values, level - 1, c);
    return -1;
}

int TMinMaxPyramid::FirstFinite(const double* values, int begin, int end) const
{
    TPyramidLayout::TPiece pieces[TPyramidLayout::MaxPieces];
    const int n = TPyramidLayout::Decompose(begin, std::min(end, m_count), Levels(), pieces);
    // Pieces come in index order, so the first hit is the answer and the rest go unread.
    for (int p = 0; p < n; ++p) {
        const TPyramidLayout::TPiece& piece = pieces[p];
        if (piece.Level < 0) {
            for (std::int64_t i = piece.Begin; i < piece.End; ++i)
                if (std::isfinite(values[i]))
                    return static_cast<int>(i);
        } else if (m_levels[static_cast<std::size_t>(piece.Level)][static_cast<std::size_t>(piece.Begin)].MinIndex >= 0) {
            return DescendFirst(values, piece.Level, piece.Begin);
        }
    }
    return -1;
}

int TMinMaxPyramid::LastFinite(const double* values, int begin, int end) const
{
    TPyramidLayout::TPiece pieces[TPyramidLayout::MaxPieces];
    const int n = TPyramidLayout::Decompose(begin, std::min(end, m_count), Levels(), pieces);
    // Walks the pieces backwards, and raw runs from their end, so the first hit is the last finite
    // point.
    for (int p = n - 1; p >= 0; --p) {
        const TPyramidLayout::TPiece& piece = pieces[p];
        if (piece.Level < 0) {
            for (std::int64_t i = piece.End - 1; i >= piece.Begin; --i)
                if (std::isfinite(values[i]))
                    return static_cast<int>(i);
        } else if (m_levels[static_cast<std::size_t>(piece.Level)][static_cast<std::size_t>(piece.Begin)].MinIndex >= 0) {
            return DescendLast(values, piece.Level, piece.Begin);
        }
    }
    return -1;
}

void TMinMaxPyramid::Prefetch(const double* values, int begin, int end) const
{
    if (end <= begin)
        return;
    // The raw points at both edges: up to a block's worth each side.
    constexpr int LineValues = 8;  // doubles per 64-byte cache line
    const int headEnd = std::min(end, (begin + TPyramidLayout::BaseBlock - 1) / TPyramidLayout::BaseBlock * TPyramidLayout::BaseBlock);
    for (int i = begin; i < headEnd; i += LineValues)
        PrefetchLine(values + i);
    // The maximum keeps the two edges apart: for [100, 110) the head already reaches 110, so the
    // tail is empty.
    const int tailBegin = std::max(headEnd, end / TPyramidLayout::BaseBlock * TPyramidLayout::BaseBlock);
    for (int i = tailBegin; i < end; i += LineValues)
        PrefetchLine(values + i);
    // The blocks a query reads on each level: at most Fanout - 1 at each end of the range.
    constexpr int LineBlocks = 64 / sizeof(TBlock) + 1;
    for (std::size_t l = 0; l < m_levels.size(); ++l) {
        const std::int64_t size = TPyramidLayout::BlockSize(static_cast<int>(l));
        // No whole block of this size fits in the range, nor of any coarser level, so a query
        // reads none of them.
        if (end - begin < size)
            break;
        const TLevel& level = m_levels[l];
        const auto first = static_cast<std::int64_t>(begin / size);
        const auto last = std::min<std::int64_t>(static_cast<std::int64_t>(level.size()) - 1, (end - 1) / size);
        const std::int64_t headLast = std::min(last, first + TPyramidLayout::Fanout);
        for (std::int64_t b = first; b <= headLast; b += LineBlocks)
            PrefetchLine(&level[static_cast<std::size_t>(b)]);
        // Starts after the head's blocks so that short ranges are not asked for twice.
        for (std::int64_t b = std::max(headLast + 1, last - TPyramidLayout::Fanout); b <= last; b += LineBlocks)
            PrefetchLine(&level[static_cast<std::size_t>(b)]);
        // The stride may step over the last block: a tail from 1554 to 1562 in steps of 3 stops at
        // 1560.
        PrefetchLine(&level[static_cast<std::size_t>(last)]);
    }
}
