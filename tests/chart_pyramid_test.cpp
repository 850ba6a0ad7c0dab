// The min/max pyramid answers what a scan of the points would, the reduction through it
// draws the very vertices the per-column scan draws, and each column has one.
#include "chart/chart.h"
#include "columns/columnsummaries.h"
#include "chart/decimate.h"
#include "chart/fastlineseries.h"
#include "columns/pyramid.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Data with everything the pyramid must get right: ties, NaN runs longer than a block,
// isolated non-finite values, spikes.
std::vector<double> Awkward(int n)
{
    // A fixed seed gives each run the same data, so a failing range can be repeated.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> level(0, 6);
    std::vector<double> ys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ys[static_cast<size_t>(i)] = level(rng);  // few distinct values: many ties
    // 4100 points, far longer than a block of 64. Series shorter than 5000 points get no run, as
    // the loop's bound is then below its start.
    for (int i = 5000; i < std::min(n, 9100); ++i)
        ys[static_cast<size_t>(i)] = Nan;
    // The step of 977 is no multiple of 64, so the hits fall on changing places within blocks.
    // They cycle through NaN, +Inf and -Inf: 300 gets NaN, 1277 +Inf, 2254 -Inf.
    for (int i = 300; i < n; i += 977)
        ys[static_cast<size_t>(i)] = (i / 977) % 3 == 0 ? Nan : ((i / 977) % 3 == 1 ? Inf : -Inf);
    // Written last so that the spikes survive: the one at 5333 leaves a single finite 100 in the
    // middle of the NaN run, which a search for finite values must not step over.
    for (int i = 1234; i < n; i += 4099)
        ys[static_cast<size_t>(i)] = (i / 4099) % 2 ? 100.0 : -100.0;
    return ys;
}

// Indices into the data, not values; -1 means the range holds no finite point.
struct TBrute {
    int Min{-1}, Max{-1}, First{-1}, Last{-1};
};

// The reference answer by a plain scan of [begin, end). The strict comparisons let the first of
// several equal values win, so {3, 1, 1} gives Min 1; the pyramid has to break ties the same way.
TBrute Brute(const std::vector<double>& ys, int begin, int end)
{
    TBrute b;
    for (int i = begin; i < end; ++i) {
        const double y = ys[static_cast<size_t>(i)];
        // Infinities are skipped like NaN, so they never become an extreme or the first or last
        // point.
        if (!std::isfinite(y))
            continue;
        if (b.First < 0)
            b.First = i;
        b.Last = i;
        if (b.Min < 0 || y < ys[static_cast<size_t>(b.Min)])
            b.Min = i;
        if (b.Max < 0 || y > ys[static_cast<size_t>(b.Max)])
            b.Max = i;
    }
    return b;
}

}  // namespace

// Walks the pieces of random ranges and requires each to start where the one before ended, which
// rules out gaps, overlaps and a wrong order together.
TEST(MinMaxPyramid, DecompositionCoversTheRangeInOrderWithWholeBlocks)
{
    std::mt19937 rng(5);
    const int count = 3'000'000;
    const int levels = TPyramidLayout::Levels(count);
    ASSERT_GE(levels, 4);
    EXPECT_LE(TPyramidLayout::Blocks(levels - 1, count), TPyramidLayout::Fanout);
    // Count itself can be drawn, because a range's end is exclusive.
    std::uniform_int_distribution<int> at(0, count);
    TPyramidLayout::TPiece pieces[TPyramidLayout::MaxPieces];
    for (int trial = 0; trial < 2000; ++trial) {
        int begin = at(rng), end = at(rng);
        if (trial % 3 == 0)
            begin = begin / 64 * 64;  // starts on a block edge
        if (begin > end)
            std::swap(begin, end);
        SCOPED_TRACE(testing::Message() << begin << ".." << end);
        const int n = TPyramidLayout::Decompose(begin, end, levels, pieces);
        ASSERT_LE(n, TPyramidLayout::MaxPieces);
        // The point the next piece must start at. For an empty range it stays at begin, which
        // equals end, so the final check holds without pieces.
        std::int64_t next = begin;
        int raw = 0;
        for (int p = 0; p < n; ++p) {
            const auto& piece = pieces[p];
            // A negative level marks a stretch of raw points with Begin and End in points. On
            // other levels Begin is a block number, to be multiplied by the block size: block 3 of
            // 64 points starts at 192.
            if (piece.Level < 0) {
                ASSERT_EQ(piece.Begin, next);
                ASSERT_LT(piece.Begin, piece.End);
                raw += static_cast<int>(piece.End - piece.Begin);
                next = piece.End;
            } else {
                const std::int64_t size = TPyramidLayout::BlockSize(piece.Level);
                ASSERT_EQ(piece.Begin * size, next);
                next += size;
            }
        }
        EXPECT_EQ(next, end);
        EXPECT_LT(raw, 2 * TPyramidLayout::BaseBlock);  // raw points only at the edges
    }
}

TEST(MinMaxPyramid, AnswersAsAScanOnRandomRanges)
{
    const int n = 200'000;
    const std::vector<double> ys = Awkward(n);
    TMinMaxPyramid built;
    built.Build(ys.data(), n, 4);
    // Built in pieces by appending, as a live series grows: the same answers.
    TMinMaxPyramid grown;
    // Extend takes the new total, not the number added, and always the start of the data. 63, 64
    // and 65 leave a block one short, fill it and open the next; 4097 is one past 64 * 64.
    for (int count : {1, 63, 64, 65, 1000, 4097, 70'000, n})
        grown.Extend(ys.data(), count);
    ASSERT_EQ(grown.Count(), n);
    // At most 1/8 of the column's own 8 bytes a point.
    EXPECT_LE(built.Bytes(), static_cast<size_t>(n));

    std::mt19937 rng(9);
    std::uniform_int_distribution<int> at(0, n);
    for (int trial = 0; trial < 3000; ++trial) {
        // Every fourth range is short, under 300 points, so that some lie within a few blocks.
        // Trial 0 is empty and expects -1 for all four answers.
        int begin = at(rng), end = trial % 4 == 0 ? std::min(n, begin + trial % 300) : at(rng);
        if (begin > end)
            std::swap(begin, end);
        SCOPED_TRACE(testing::Message() << begin << ".." << end);
        const TBrute want = Brute(ys, begin, end);
        for (const TMinMaxPyramid* p : {&built, &grown}) {
            const TMinMaxPyramid::TExtremes e = p->Extremes(ys.data(), begin, end);
            // Indices are compared rather than values, so a wrong choice among equal values fails
            // too.
            ASSERT_EQ(e.MinIndex, want.Min);
            ASSERT_EQ(e.MaxIndex, want.Max);
            ASSERT_EQ(p->FirstFinite(ys.data(), begin, end), want.First);
            ASSERT_EQ(p->LastFinite(ys.data(), begin, end), want.Last);
        }
    }
}

namespace {

struct TReduceCase {
    const char* Name;
    // Fills two empty vectors. X must come out ascending, because the test finds the visible range
    // by binary search.
    std::function<void(std::vector<double>&, std::vector<double>&)> Make;
    double XMin, XMax;  // the view; equal ends: the data's range
    double Left, Right;  // the plot's pixels in X
};

// Appends n points with X equal to the index, so a view's limits read directly as point numbers.
void Ramp(std::vector<double>& xs, std::vector<double>& ys, int n, const std::function<double(int)>& y)
{
    for (int i = 0; i < n; ++i) {
        xs.push_back(i);
        ys.push_back(y(i));
    }
}

const TReduceCase ReduceCases[] = {
    {"EvenSpacingNoise",
     [](auto& xs, auto& ys) {
         std::mt19937 rng(1);
         std::normal_distribution<double> noise(0.0, 1.0);
         Ramp(xs, ys, 200'000, [&](int i) { return std::sin(i * 1e-4) + 0.3 * noise(rng); });
     },
     0, 0, 40, 1040},
    {"UnevenSpacing",
     [](auto& xs, auto& ys) {
         std::mt19937 rng(2);
         std::exponential_distribution<double> gap(1.0);
         double x = 0;
         for (int i = 0; i < 150'000; ++i) {
             // Gaps average 1 in one half of each 5000 points and 20 in the other. Over 600 px a
             // dense stretch falls into about one column, while a sparse one spreads over some 19.
             x += i % 5000 < 2500 ? gap(rng) : 20 * gap(rng);  // dense and sparse stretches
             xs.push_back(x);
             ys.push_back(std::cos(x * 1e-3) + 0.01 * (i % 13));
         }
     },
     0, 0, 10, 610},
    {"DuplicateXAndTiedY",
     [](auto& xs, auto& ys) {
         for (int i = 0; i < 120'000; ++i) {
             // Integer division: 1200 distinct X values over 500 px, so a column holds several
             // whole groups of equal X. Y repeats 0, 2, 4, 1, 3.
             xs.push_back(i / 100);  // a hundred points on each X
             ys.push_back((i * 7) % 5);
         }
     },
     0, 0, 0, 500},
    {"SpikesInsideBlocks",
     [](auto& xs, auto& ys) {
         Ramp(xs, ys, 300'000, [](int i) {
             // 6400 is a hundred blocks of 64, so the spikes recur at the same places within their
             // blocks: 37 and 3237 both lie at offset 37, away from the edges.
             if (i % 6400 == 37)
                 return 1000.0;
             if (i % 6400 == 3237)
                 return -1000.0;
             if (i % 6400 == 4000 || i % 6400 == 4001)
                 return 1000.0;  // a tie in one column
             return std::sin(i * 0.01);
         });
     },
     0, 0, 5, 805},
    {"NaNGapsAndInfinities",
     [](auto& xs, auto& ys) {
         const std::vector<double> awkward = Awkward(250'000);
         for (size_t i = 0; i < awkward.size(); ++i) {
             xs.push_back(static_cast<double>(i));
             ys.push_back(awkward[i]);
         }
     },
     0, 0, 0, 700},
    {"InfiniteXAtBothEnds",
     [](auto& xs, auto& ys) {
         Ramp(xs, ys, 100'000, [](int i) { return std::sin(i * 3e-3); });
         // The infinite ends keep X ascending. The view is given explicitly and takes in neither,
         // but they still enter the reduction as the neighbours just outside it.
         xs.front() = -Inf;
         xs.back() = Inf;
     },
     1, 99'998, 0, 900},
    {"ZoomCuttingBlocks",
     [](auto& xs, auto& ys) {
         std::mt19937 rng(3);
         std::uniform_real_distribution<double> u(-1.0, 1.0);
         Ramp(xs, ys, 400'000, [&](int i) { return u(rng) + (i % 999 == 0 ? 5.0 : 0.0); });
     },
     12'345.6, 123'456.7, 33.5, 1033.5},
    {"ZoomedOffTheEnd",
     [](auto& xs, auto& ys) { Ramp(xs, ys, 100'000, [](int i) { return (i % 3) - 1.0; }); },
     80'000.25, 140'000.75, 0, 300},
    {"FewColumnsDeepLevels",
     [](auto& xs, auto& ys) { Ramp(xs, ys, 500'000, [](int i) { return std::sin(i * 1e-5) * (i % 17); }); },
     0, 0, 0, 7},
    {"HugeSpanHalvedMap",
     [](auto& xs, auto& ys) {
         for (int i = 0; i < 100'000; ++i) {
             // X runs from -1e308 to nearly 1e308. The span of about 2e308 is beyond the largest
             // double, so a plain maximum minus minimum would be infinite.
             xs.push_back(-1e308 + i * 2e303);
             ys.push_back((i * 37) % 101);
         }
     },
     0, 0, 0, 1000},
    {"SinglePoint", [](auto& xs, auto& ys) { Ramp(xs, ys, 1, [](int) { return 3.0; }); }, -1, 1, 0, 400},
    {"TwoPointsFarApart",
     [](auto& xs, auto& ys) {
         // Far fewer points than pixel columns, so most columns between the two stay empty.
         xs = {0.0, 1e9};
         ys = {-5.0, 5.0};
     },
     0, 0, 0, 400},
};

void PrintTo(const TReduceCase& c, std::ostream* os) { *os << c.Name; }

// Has to return void for the fatal checks. A failure leaves only this function and the caller goes
// on; the sizes come first because the loop indexes both lines by the size of one.
void ExpectSameVertices(const TReducedLine& a, const TReducedLine& b)
{
    ASSERT_EQ(a.Size(), b.Size());
    for (int i = 0; i < a.Size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(a.Index(i), b.Index(i));
        ASSERT_EQ(a.Point(i), b.Point(i));
        ASSERT_EQ(a.Run(i).First, b.Run(i).First);
        ASSERT_EQ(a.Run(i).Last, b.Run(i).Last);
    }
}

class PyramidReduction : public ::testing::TestWithParam<TReduceCase> {};

}  // namespace

// Reduces each case by the plain loop, the ascending scan, the pyramid and in pieces, and takes
// the plain loop as the truth.
TEST_P(PyramidReduction, SameVerticesAsThePerColumnScan)
{
    const TReduceCase& c = GetParam();
    std::vector<double> xs, ys;
    c.Make(xs, ys);
    const int n = static_cast<int>(xs.size());
    bool finite = true;
    double lo = Inf, hi = -Inf, ylo = Inf, yhi = -Inf;
    for (int i = 0; i < n; ++i) {
        // One non-finite X or Y anywhere clears it; its negation goes to every reduction as a
        // flag, the same for all, so that the results stay comparable.
        finite &= std::isfinite(xs[static_cast<size_t>(i)]) && std::isfinite(ys[static_cast<size_t>(i)]);
        if (std::isfinite(xs[static_cast<size_t>(i)])) {
            lo = std::min(lo, xs[static_cast<size_t>(i)]);
            hi = std::max(hi, xs[static_cast<size_t>(i)]);
        }
        if (std::isfinite(ys[static_cast<size_t>(i)])) {
            ylo = std::min(ylo, ys[static_cast<size_t>(i)]);
            yhi = std::max(yhi, ys[static_cast<size_t>(i)]);
        }
    }
    const double xMin = c.XMin < c.XMax ? c.XMin : lo;
    const double xMax = c.XMin < c.XMax ? c.XMax : hi;
    const TScaleMap xMap(xMin, xMax, c.Left, c.Right);
    // Y pixels run from 400 up to 20, as the screen's Y grows downwards. Flat data would give an
    // empty scale, so it gets a span of 1: the single point at 3 is drawn on 3..4.
    const TScaleMap yMap(ylo, yhi > ylo ? yhi : ylo + 1, 400.0, 20.0);
    // The visible range as the painter finds it, and the whole series.
    int begin = static_cast<int>(std::lower_bound(xs.begin(), xs.end(), xMin) - xs.begin()) - 1;
    // One point beyond the view on each side, so the line reaches the plot's edges. For a view of
    // 1..99'998 over the infinite ends this gives 0..100'000, both infinities included.
    int end = static_cast<int>(std::upper_bound(xs.begin(), xs.end(), xMax) - xs.begin()) + 1;
    // A view of the full data gives -1 and n + 1 before clamping.
    begin = std::max(begin, 0);
    end = std::min(end, n);
    TMinMaxPyramid pyramid;
    pyramid.Build(ys.data(), n);
    // The second range also feeds in the points outside the view, which the first has mostly cut
    // away.
    for (const auto& [from, to] : {std::pair(begin, end), std::pair(0, n)}) {
        SCOPED_TRACE(testing::Message() << "points " << from << ".." << to);
        TReducedLine plain, scanned, viaPyramid;
        // The plain loop over every point, the ascending scan and the pyramid.
        TColumnReducer::Reduce(xs.data(), ys.data(), from, to, xMap, yMap, c.Left, c.Right, !finite, false, plain);
        // The flag before the output tells the reducer that X is ascending; the plain call passes
        // false for the same data.
        TColumnReducer::Reduce(xs.data(), ys.data(), from, to, xMap, yMap, c.Left, c.Right, !finite, true, scanned);
        TColumnReducer::Reduce(xs.data(), ys.data(), from, to, xMap, yMap, c.Left, c.Right, !finite, true, viaPyramid,
                               &pyramid);
        // Three empty lines would be equal as well, so the case must produce something.
        EXPECT_GT(plain.Size(), 0);
        ExpectSameVertices(plain, scanned);
        ExpectSameVertices(plain, viaPyramid);
        // In pieces split at column edges, as a paint reduces on several threads.
        if (std::isfinite(xs.front()) && std::isfinite(xs.back())) {
            TReducedLine pieces, part;
            for (int k = 0, start = from; k < 5; ++k) {
                const int target = k == 4 ? to : from + (to - from) * (k + 1) / 5;
                // The cut moves on from the target to the start of a pixel column, so no column is
                // shared by two pieces. With few columns the last cut may already lie past the new
                // target; max then keeps start from going back, and a piece may be empty.
                const int stop = k == 4 ? to
                                        : TColumnReducer::RunStartFrom(xs.data(), std::max(target, start), to, xMap,
                                                                       c.Left, c.Right, true);
                TColumnReducer::Reduce(xs.data(), ys.data(), start, stop, xMap, yMap, c.Left, c.Right, !finite, true,
                                       part, &pyramid);
                // Part is reused for every piece, so each Reduce has to replace what it held. The
                // joined line must still carry indices of the whole series to match the plain one.
                pieces.AppendLine(part);
                start = stop;
            }
            ExpectSameVertices(plain, pieces);
        }
    }
}

// Unsorted X reduced in pieces split where the pixel column changes: the same vertices.
TEST(ColumnReducer, UnsortedPiecesGiveTheWholeLine)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> xs, ys;
    for (int i = 0; i < 60'000; ++i) {
        // Phase runs from 0 to 2, and its second half is mirrored, so X goes up to 1 and back
        // about twice. The same pixel column is visited again much later and must not be merged
        // with the earlier visit.
        const double phase = std::fmod(i * 7e-5, 2.0);  // back and forth, as an XY sweep
        xs.push_back(phase < 1.0 ? phase : 2.0 - phase);
        ys.push_back(std::sin(i * 1e-3) + 0.1 * u(rng));
    }
    const TScaleMap xMap(0.0, 1.0, 10.0, 610.0);
    const TScaleMap yMap(-1.2, 1.2, 300.0, 10.0);
    const int n = static_cast<int>(xs.size());
    TReducedLine whole, pieces, part;
    TColumnReducer::Reduce(xs.data(), ys.data(), 0, n, xMap, yMap, 10.0, 610.0, false, false, whole);
    for (int k = 0, start = 0; k < 7; ++k) {
        // The last flag is false here: X is not ascending, so the cut must be found without
        // assuming sorted data.
        const int stop = k == 6 ? n : TColumnReducer::RunStartFrom(xs.data(), std::max(start, n * (k + 1) / 7), n, xMap,
                                                                    10.0, 610.0, false);
        TColumnReducer::Reduce(xs.data(), ys.data(), start, stop, xMap, yMap, 10.0, 610.0, false, false, part);
        pieces.AppendLine(part);
        start = stop;
    }
    ExpectSameVertices(whole, pieces);
}

// The names become parts of test names, so a new case needs a unique one of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PyramidReduction, ::testing::ValuesIn(ReduceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace {

// Draws the widget into an image of its own size, without a window. This runs a real paint, with
// the requests for pyramids that a paint makes, so a chart has to be resized before.
QImage Paint(TChart& chart)
{
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    chart.render(&image);
    return image;
}

}  // namespace

// One pyramid per column: two panels drawing one loaded column share it, it is built off the
// paint (which meanwhile draws the same picture by scanning), and it goes with the column.
TEST(ColumnPyramid, OnePerColumnBuiltOffThePaintAndDroppedWithTheColumn)
{
    const int n = 200'000;
    std::vector<double> xs(n), ys(n);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (int i = 0; i < n; ++i) {
        xs[static_cast<size_t>(i)] = i * 1e-6;
        // The single 9 stands far above the noise, so a column that lost its maximum would visibly
        // change the picture.
        ys[static_cast<size_t>(i)] = std::sin(i * 1e-4) + noise(rng) + (i == 123'457 ? 9.0 : 0.0);
    }
    TValueBuffer x = MakeValueBuffer(xs);
    TValueBuffer y = MakeValueBuffer(ys);
    // Weak, so that the test can watch the pyramid's end without keeping it alive.
    std::weak_ptr<const TMinMaxPyramid> pyramid;
    {
        // The charts live in this block only: after it the test's own x and y are what is left to
        // hold the columns.
        TChart first, second;
        QImage before[2], after[2];
        TChart* charts[] = {&first, &second};
        for (TChart* chart : charts) {
            chart->resize(500, 300);
            auto* s = new TFastLineSeries;
            s->SetColumns(x, y, n);
            s->SetParentChart(chart);
        }
        // Waiting first makes the null below mean that no build was asked for, not that one is
        // still under way.
        ColumnSummaries::WaitForBuilds();
        ASSERT_EQ(y->Summaries.MinMax.Held(), nullptr) << "nothing is built before a paint asks";
        before[0] = Paint(first);
        before[1] = Paint(second);
        ColumnSummaries::WaitForBuilds();
        const auto built = y->Summaries.MinMax.Held();
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->Count(), n);
        EXPECT_EQ(x->Summaries.MinMax.Held(), nullptr) << "X is searched, not summarised";
        pyramid = built;
        // Zoomed views that cut blocks, then the full view again, through the pyramid.
        for (TChart* chart : charts)
            chart->BottomAxis().SetMinMax(0.0123456, 0.0987654);
        after[0] = Paint(first);
        for (TChart* chart : charts)
            chart->UndoZoom();
        after[0] = Paint(first);
        after[1] = Paint(second);
        // The same object, not merely an equal one: neither the zoom nor the second chart caused a
        // rebuild.
        EXPECT_EQ(y->Summaries.MinMax.Held(), built) << "the second panel asked for the same one";
        EXPECT_TRUE(before[0] == after[0]) << "the scan and the pyramid draw one picture";
        EXPECT_TRUE(before[1] == after[1]);
    }
    EXPECT_FALSE(pyramid.expired()) << "the column still lives";
    // Both charts and the local pointer to the pyramid are gone by now, so dropping these handles
    // has to free the columns and the pyramid with them.
    x.reset();
    y.reset();
    EXPECT_TRUE(pyramid.expired()) << "gone with its column";
}

// A series that fills its own column: its pyramid is built at once and extended as points
// are appended, and it answers as one built on all the points.
TEST(ColumnPyramid, OwnColumnIsExtendedByAppendedPoints)
{
    TChart chart;
    chart.resize(400, 240);
    auto* s = new TFastLineSeries;
    const std::vector<double> ys = Awkward(150'000);
    std::vector<double> xs(ys.size());
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<double>(i);
    s->AddXYs(xs.data(), ys.data(), 100'000);
    s->SetParentChart(&chart);
    Paint(chart);
    // Read without waiting for builds: for a column the series fills itself, the pyramid must be
    // there as soon as the paint returns. Holding it here also forces the later extension to work
    // on a copy.
    const auto first = s->YValues().Buffer()->Summaries.MinMax.Held();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Count(), 100'000);
    // Appending alone is not what is checked; the paint that follows has to bring the pyramid up
    // to 150'000 points.
    s->AddXYs(xs.data() + 100'000, ys.data() + 100'000, 50'000);
    Paint(chart);
    const auto extended = s->YValues().Buffer()->Summaries.MinMax.Held();
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->Count(), 150'000);
    EXPECT_EQ(first->Count(), 100'000) << "a pyramid still held elsewhere is copied, not changed";
    TMinMaxPyramid whole;
    whole.Build(ys.data(), 150'000);
    // One range within the old points, one that crosses the seam at 100'000, and one wholly among
    // the appended points.
    for (int begin : {0, 99'990, 123'456}) {
        const int end = std::min(150'000, begin + 26'000);
        const auto a = extended->Extremes(ys.data(), begin, end);
        const auto b = whole.Extremes(ys.data(), begin, end);
        EXPECT_EQ(a.MinIndex, b.MinIndex) << begin;
        EXPECT_EQ(a.MaxIndex, b.MaxIndex) << begin;
    }
}
