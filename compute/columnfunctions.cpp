#include "compute/columnfunctions.h"

#include "compute/parallel.h"
#include "columns/blocksums.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rows per piece of parallel work: large enough that a piece is worth a thread's start, and
// fixed, so running sums come out the same on every machine.
constexpr qsizetype kGrain = kRunningGrain;

double SlopeAt(const double* x, const double* y, qsizetype i)
{
    const double h1 = x[i] - x[i - 1];
    const double h2 = x[i + 1] - x[i];
    if (h1 == 0 && h2 == 0)
        return kNaN;
    if (h1 == 0)
        return (y[i + 1] - y[i]) / h2;
    if (h2 == 0)
        return (y[i] - y[i - 1]) / h1;
    // Weighted so that a parabola through the three points gives its exact slope at x[i].
    return (h1 * h1 * y[i + 1] - h2 * h2 * y[i - 1] + (h2 * h2 - h1 * h1) * y[i]) / (h1 * h2 * (h1 + h2));
}

double EndSlope(const double* x, const double* y, qsizetype a, qsizetype b)
{
    const double h = x[b] - x[a];
    return h == 0 ? kNaN : (y[b] - y[a]) / h;
}

// The running integral over the steps whose two ends are numbers, each step's share given by
// segment(x0, y0, x1, y1), and the time those steps span. Each piece sums its own steps, the
// pieces' totals are added up in order, then each piece writes its values from its offsets:
// finish(i, integral, time).
template <class Segment, class Finish>
void RunningIntegral(const double* x, const double* y, qsizetype n, Segment segment, Finish finish)
{
    if (n <= 0)
        return;
    struct TSums {
        double integral = 0;
        double time = 0;
    };
    const qsizetype pieces = (n + kGrain - 1) / kGrain;
    std::vector<TSums> totals(static_cast<std::size_t>(pieces));
    // A NaN point (a domain error upstream) is a hole: the steps into and out of it add nothing.
    auto add = [&](TSums& sums, qsizetype i) {
        if (std::isfinite(y[i]) && std::isfinite(y[i - 1])) {
            sums.integral += segment(x[i - 1], y[i - 1], x[i], y[i]);
            sums.time += x[i] - x[i - 1];
        }
    };
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        TSums sums;
        for (qsizetype i = std::max<qsizetype>(begin, 1); i < end; ++i)
            add(sums, i);
        totals[static_cast<std::size_t>(begin / kGrain)] = sums;
    });
    std::vector<TSums> offsets(static_cast<std::size_t>(pieces));
    for (qsizetype k = 1; k < pieces; ++k) {
        const auto j = static_cast<std::size_t>(k);
        offsets[j].integral = offsets[j - 1].integral + totals[j - 1].integral;
        offsets[j].time = offsets[j - 1].time + totals[j - 1].time;
    }
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        TSums sums = offsets[static_cast<std::size_t>(begin / kGrain)];
        for (qsizetype i = begin; i < end; ++i) {
            if (i > 0)
                add(sums, i);
            finish(i, sums.integral, sums.time);
        }
    });
}

}  // namespace

void ColumnDerivative(const double* x, const double* y, qsizetype n, double* out)
{
    if (n <= 0)
        return;
    if (n == 1) {
        out[0] = kNaN;
        return;
    }
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            if (i == 0)
                out[i] = EndSlope(x, y, 0, 1);
            else if (i == n - 1)
                out[i] = EndSlope(x, y, n - 2, n - 1);
            else
                out[i] = SlopeAt(x, y, i);
        }
    });
}

void ColumnUnwrap(const double* y, qsizetype n, double* out)
{
    double turns = 0.0;  // added so far, in degrees
    double last = kNaN;  // the last number as read
    for (qsizetype i = 0; i < n; ++i) {
        if (std::isnan(y[i])) {
            out[i] = kNaN;
            continue;
        }
        if (!std::isnan(last)) {
            const double step = y[i] - last;
            if (std::fabs(step) > 180.0)
                turns -= 360.0 * std::round(step / 360.0);
        }
        last = y[i];
        out[i] = y[i] + turns;
    }
}

void ColumnGroupDelay(const double* x, const double* y, qsizetype n, double* out)
{
    std::vector<double> unwrapped(static_cast<std::size_t>(std::max<qsizetype>(n, 0)));
    ColumnUnwrap(y, n, unwrapped.data());
    ColumnDerivative(x, unwrapped.data(), n, out);
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            out[i] /= -360.0;
    });
}

void ColumnIntegral(const double* x, const double* y, qsizetype n, double* out)
{
    RunningIntegral(x, y, n, SegmentIntegral, [&](qsizetype i, double integral, double) {
        out[i] = std::isfinite(y[i]) ? integral : kNaN;
    });
}

void ColumnAverage(const double* x, const double* y, qsizetype n, double* out)
{
    RunningIntegral(x, y, n, SegmentIntegral, [&](qsizetype i, double integral, double time) {
        out[i] = !std::isfinite(y[i]) ? kNaN : time == 0 ? y[i] : integral / time;
    });
}

void ColumnRms(const double* x, const double* y, qsizetype n, double* out)
{
    // The measurement table's RMS: the exact integral of y² along the straight line of each step.
    RunningIntegral(x, y, n, SegmentIntegralSquare, [&](qsizetype i, double integral, double time) {
        out[i] = !std::isfinite(y[i]) ? kNaN : time == 0 ? std::fabs(y[i]) : std::sqrt(integral / time);
    });
}

bool ColumnAscending(const double* x, qsizetype n)
{
    std::atomic<bool> ascending{true};
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        // Each piece also looks at the step into it from the row before.
        for (qsizetype i = std::max<qsizetype>(begin, 1); i < end; ++i)
            if (!(x[i] >= x[i - 1])) {
                ascending = false;
                return;
            }
    });
    return ascending;
}

bool ColumnShift(const double* x, const double* y, qsizetype n, double dx, double* out)
{
    if (!ColumnAscending(x, n))
        return false;
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        // j: the last sample at or before the target; targets rise with i, so j only moves on.
        qsizetype j = (std::upper_bound(x, x + n, x[begin] - dx) - x) - 1;
        for (qsizetype i = begin; i < end; ++i) {
            const double t = x[i] - dx;
            while (j + 1 < n && x[j + 1] <= t)
                ++j;
            if (j < 0 || std::isnan(t) || (j == n - 1 && t > x[n - 1])) {
                out[i] = kNaN;
            } else if (x[j] == t) {
                out[i] = y[j];
            } else {
                const double w = (t - x[j]) / (x[j + 1] - x[j]);
                out[i] = y[j] + w * (y[j + 1] - y[j]);
            }
        }
    });
    return true;
}
