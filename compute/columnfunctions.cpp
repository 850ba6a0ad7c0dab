#include "compute/columnfunctions.h"

#include "compute/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rows per piece of parallel work: large enough that a piece is worth a thread's start, and
// fixed, so running sums come out the same on every machine.
constexpr qsizetype kGrain = qsizetype{1} << 16;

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

// The running trapezoid integral of f(y): each piece sums its own steps, the pieces' totals are
// added up in order, then each piece writes its values from its offset.
template <class F>
void RunningTrapezoid(const double* x, const double* y, qsizetype n, double* out, F f)
{
    if (n <= 0)
        return;
    const qsizetype pieces = (n + kGrain - 1) / kGrain;
    std::vector<double> totals(static_cast<std::size_t>(pieces), 0.0);
    auto step = [&](qsizetype i) { return (x[i] - x[i - 1]) * (f(y[i]) + f(y[i - 1])) * 0.5; };
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        double sum = 0;
        for (qsizetype i = std::max<qsizetype>(begin, 1); i < end; ++i)
            sum += step(i);
        totals[static_cast<std::size_t>(begin / kGrain)] = sum;
    });
    std::vector<double> offsets(static_cast<std::size_t>(pieces), 0.0);
    for (qsizetype k = 1; k < pieces; ++k)
        offsets[static_cast<std::size_t>(k)] = offsets[static_cast<std::size_t>(k - 1)] + totals[static_cast<std::size_t>(k - 1)];
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        double sum = offsets[static_cast<std::size_t>(begin / kGrain)];
        qsizetype i = begin;
        if (i == 0)
            out[i++] = 0;
        for (; i < end; ++i) {
            sum += step(i);
            out[i] = sum;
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

void ColumnIntegral(const double* x, const double* y, qsizetype n, double* out)
{
    RunningTrapezoid(x, y, n, out, [](double v) { return v; });
}

void ColumnAverage(const double* x, const double* y, qsizetype n, double* out)
{
    ColumnIntegral(x, y, n, out);
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const double span = x[i] - x[0];
            out[i] = span == 0 ? y[0] : out[i] / span;
        }
    });
}

void ColumnRms(const double* x, const double* y, qsizetype n, double* out)
{
    RunningTrapezoid(x, y, n, out, [](double v) { return v * v; });
    ParallelPieces(n, kGrain, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const double span = x[i] - x[0];
            out[i] = span == 0 ? std::fabs(y[0]) : std::sqrt(out[i] / span);
        }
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
