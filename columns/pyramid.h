#pragma once
// A min/max pyramid over one column of doubles, so that the extremes of any index range cost
// O(BaseBlock + Fanout x levels) reads instead of one read per point.
//
// Block layout (fixed, so other per-block summaries such as sums can be built on the same
// blocks and combined the same way): level 0 block k covers points [k * 64, (k + 1) * 64);
// each level above is 8 times coarser, level L block k covering [k * 64 * 8^L, (k + 1) *
// 64 * 8^L). The last block of a level may be partial. Levels are added until one has at
// most 8 blocks. Small blocks and a small fanout keep what a query reads at the two edges of
// a range few cache lines: a paint's queries are bound by memory, not by arithmetic. Blocks of
// 64 rather than 32 points halve the pyramid (and its build, part of every load) for the cost
// of a few more raw points at a query's edges, which a paint does not notice. TPyramidLayout answers these sizes and the decomposition of a range into
// raw points and whole blocks, in index order.
//
// Per block: the smallest and largest finite value and the index of the first point holding
// each, or -1 when the block has no finite value (NaN and infinities are left out, as the
// drawing leaves them out). Ties go to the earliest point, the same choice as a scan with
// strict comparisons, so a reduction through the pyramid picks the very points a full scan
// picks.
//
// Memory: 24 bytes per 64 points on level 0 plus a seventh of that above, about 0.43 bytes
// per point (under 1/18 of the column). Build: one pass over the column, level 0 split over all
// cores; Extend recomputes only the blocks that appended points touch. Indices are int: a
// column holds at most INT_MAX points, as a series does.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TPyramidLayout {
    static constexpr int BaseBlock = 64;
    static constexpr int FanoutBits = 3;
    static constexpr int Fanout = 1 << FanoutBits;
    static constexpr int MaxLevels = 9;  // a level-8 block holds 64 x 8^8 points: INT_MAX fills 2 of them

    static std::int64_t BlockSize(int level);
    static int Levels(std::int64_t count);
    static std::int64_t Blocks(int level, std::int64_t count);

    // A run of raw points (Level < 0, points [Begin, End)) or one whole block (Level >= 0,
    // block number Begin of that level).
    struct TPiece {
        int Level;
        std::int64_t Begin;
        std::int64_t End;
    };
    // Splits [begin, end) into raw points at its edges and the fewest whole blocks between,
    // in index order: at most 2 raw runs of fewer than 64 points and 2 x 7 blocks a level.
    // Returns the number of pieces written (out must hold MaxPieces).
    static constexpr int MaxPieces = 2 + 2 * (Fanout - 1) * MaxLevels + Fanout;
    static int Decompose(std::int64_t begin, std::int64_t end, int levels, TPiece* out);
};

class TMinMaxPyramid {
public:
    struct TExtremes {
        int MinIndex{-1};  // first point with the smallest finite value; -1: none finite
        int MaxIndex{-1};
        double Min{0.0};   // the values there, when found
        double Max{0.0};
    };

    // Builds over values[0, count); threads <= 0 means all cores.
    void Build(const double* values, int count, int threads = 0);
    // values[0, Count()) must be what the pyramid was built on; adds values[Count(), count).
    void Extend(const double* values, int count);
    void Clear();

    int Count() const { return m_count; }
    int Levels() const { return static_cast<int>(m_levels.size()); }
    std::size_t Bytes() const;

    // Extremes of the finite values in values[begin, end), the values it was built on.
    TExtremes Extremes(const double* values, int begin, int end) const;
    // First and last index in [begin, end) whose value is finite, or -1.
    int FirstFinite(const double* values, int begin, int end) const;
    int LastFinite(const double* values, int begin, int end) const;
    // Asks for the memory a later Extremes(values, begin, end) reads at its two edges, so a
    // caller working through many ranges overlaps their cache misses.
    void Prefetch(const double* values, int begin, int end) const;

private:
    // One block's summary in one place: a query touches a block's four fields together.
    struct TBlock {
        double Min;
        double Max;
        std::int32_t MinIndex;
        std::int32_t MaxIndex;
    };
    using TLevel = std::vector<TBlock>;
    void BuildBase(const double* values, std::int64_t firstBlock, std::int64_t lastBlock);
    void BuildUpper(int level, std::int64_t firstBlock);
    int DescendFirst(const double* values, int level, std::int64_t block) const;
    int DescendLast(const double* values, int level, std::int64_t block) const;

    std::vector<TLevel> m_levels;
    int m_count{0};
};
