#pragma once
// Measurements of one vector over a window [a, b] of its X range, defined on the piecewise-linear
// curve through the samples (X ascending; equal X values make a vertical step). Pure: the
// standard library only, no Qt, so the window's table, the batch command, tests and benchmarks
// share one definition.
//
//   atFrom, atTo   the curve at a and b: linear interpolation; at a vertical step the last sample
//                  with that x
//   min, max       over the samples inside [a, b] and the two end values; minAt/maxAt are the
//                  first x where they occur; peakToPeak = max - min
//   integral       the exact integral of the curve (trapezoids); mean = integral / (b - a)
//   rms            sqrt(integral of y^2 / (b - a)), exact for the curve: a segment adds
//                  dx * (y1^2 + y1*y2 + y2^2) / 3
//   crossings      where the curve passes from one side of a level to the other (samples lying on
//                  the level are passed through, so touching the level is no crossing); the x is
//                  where the curve first reaches the level on that passage, interpolated
//   rise           first upward crossing of min + 10 % of peakToPeak to the next upward crossing
//                  of min + 90 % after it; fall the same downwards from 90 % to 10 % (the
//                  thresholds settable, TMeasureOptions)
//   period         mean distance between successive upward crossings of the level (at least
//                  two); frequency = 1 / period. The level defaults to (min + max) / 2.
//   overshoot      how far the curve goes beyond atTo in the direction of the step
//                  atTo - atFrom, in % of |step|: (max - atTo) / step for a rising step,
//                  (atTo - min) / -step for a falling one; undershoot the same beyond atFrom
//                  against the step: (atFrom - min) / step, (max - atFrom) / -step
//   settling       t - a for the first t >= a after which |y - atTo| <= band * |step| up to b,
//                  the entry into the band interpolated (band default 2 %; a NaN sample lies
//                  outside it, the entry at the first number after)
//   dutyCycle      the share of b - a where the curve lies strictly above the level, exact with
//                  interpolated crossings (NaN next to the window's samples makes it NaN)
//   slewRise       (90 % - 10 % of peakToPeak) / rise; slewFall the same over fall (positive),
//                  between the thresholds rise and fall use
//   crossings      the number of crossings of the level, either way
//   firstUp/Down   the first upward / downward crossing of the level (for MeasureDelay)
// A step of 0 leaves overshoot, undershoot and settling NaN; so does a rise or fall of 0 the slew.
// A value that does not exist (no crossing, an empty window) is NaN; writers show it as null.
// A NaN sample in the window (or next to one of its ends) makes integral, mean and rms NaN alike;
// min, max and the crossings pass over it, a crossing next to it lying at the first number after.
//
// Cost: TMeasureColumn is built once per vector in O(n) (one pass for the per-block sums) and
// answers min, max, integral, mean and rms of any window in O(n / kBlock + kBlock) plus two
// binary searches. The crossing-based values scan the window once.

#include "columns/blocksums.h"
#include "columns/columnview.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

struct TMeasureWindowStats {
    double AtFrom{};
    double AtTo{};
    double Min{};
    double MinAt{};
    double Max{};
    double MaxAt{};
    double Integral{};
    double IntegralSquare{};  // of y^2
    double PeakToPeak() const { return Max - Min; }
};

struct TMeasurements {
    double From{};  // the window after clamping and ordering
    double To{};
    double AtFrom{};
    double AtTo{};
    double Delta{};  // atTo - atFrom
    double Min{};
    double MinAt{};
    double Max{};
    double MaxAt{};
    double PeakToPeak{};
    double Integral{};
    double Mean{};
    double Rms{};
    double Rise{};
    double Fall{};
    double Period{};
    double Frequency{};
    double Overshoot{};  // %
    double Undershoot{};  // %
    double Settling{};
    double DutyCycle{};  // 0 to 1
    double SlewRise{};
    double SlewFall{};
    double Crossings{};  // a count; NaN without a level
    double FirstUp{};
    double FirstDown{};
};

// The settling band's default half width, a share of the step.
inline constexpr double kDefaultSettlingBand = 0.02;

// The settings of the crossing-based values: the level (default the window's midpoint), the
// settling band (a share of the step) and the rise and fall thresholds (shares of peakToPeak
// above min, Low < High).
struct TMeasureOptions {
    std::optional<double> Level;
    double Band{kDefaultSettlingBand};
    double Low{0.1};
    double High{0.9};
    bool operator==(const TMeasureOptions&) const = default;
};

// trace's first crossing of its level minus ref's first one, in the direction of ref's first
// crossing; NaN when either has none. Both measured over the same window.
double MeasureDelay(const TMeasurements& trace, const TMeasurements& ref);

// The message of the one measurement error.
inline constexpr const char* kNotAscendingMessage = "X values are not ascending";

// True when x is non-decreasing and holds no NaN.
bool MeasureXAscending(const double* x, std::size_t n);

// The curve's value at t (inside the X range): interpolated; at a vertical step the last sample
// with x == t (ValueAt) or the first one (ValueBefore, the value the curve arrives with).
double MeasureValueAt(const double* x, const double* y, std::size_t n, double t);
double MeasureValueBefore(const double* x, const double* y, std::size_t n, double t);

// Every crossing of level in [a, b] (a <= b, inside the X range) in x order, upward ones
// (below to above) when upward is true, else downward ones.
void MeasureCrossings(const double* x, const double* y, std::size_t n, double a, double b, double level,
                      bool upward, std::vector<double>& out);

// Where a cursor at t snaps to on the curve, searching forward (direction > 0) or backward
// (direction < 0) from t and never returning t itself; nullopt when there is none that way.
// Extreme: a sample whose nearest different numbers on both sides are both lower (a peak) or
// both higher (a trough), NaN samples passed over; a flat top or bottom is one extreme, at its
// first sample; the first and last samples are none. Crossing: of level, as MeasureCrossings
// finds them, either way. Cost: the samples between t and the answer, and back to the last
// point off the level before it.
std::optional<double> MeasureNextExtreme(const double* x, const double* y, std::size_t n, double t, int direction);
std::optional<double> MeasureNextCrossing(const double* x, const double* y, std::size_t n, double t, double level,
                                          int direction);

// min, max, integrals over [a, b] by one direct pass over the window: the reference the block
// sums are checked against. a <= b, both inside the X range; n >= 1.
TMeasureWindowStats MeasureStatsDirect(const double* x, const double* y, std::size_t n, double a, double b);

// One vector ready for measurement: views of its two columns (held: whoever keeps the column
// can read it whatever a load frees) and their per-block sums, which hold no pointer into the
// columns and so may be kept apart from them and joined again to the same columns.
class TMeasureColumn {
public:
    // The first n values of x and y (n at most their sizes), the sums built here.
    TMeasureColumn(TValueBuffer x, TValueBuffer y, std::size_t n);
    // Sums built before (null when x is not ascending), joined to the columns they were built of.
    TMeasureColumn(TColumnView x, TColumnView y, bool xAscending, std::shared_ptr<const TMeasureBlockSums> sums);
    // The sums of x and y's common first values built on `threads` threads; null once cancel is
    // set before the build is done. x must be ascending.
    static std::shared_ptr<const TMeasureBlockSums> BuildSums(const TColumnView& x, const TColumnView& y,
                                                              unsigned threads, const std::atomic<bool>* cancel);
    // The same column when x is known to be ascending or not (a value list keeps that in O(1)),
    // its sums built on `threads` threads; null once cancel is set before the build is done.
    static std::unique_ptr<TMeasureColumn> Build(TColumnView x, TColumnView y, bool xAscending, unsigned threads,
                                                 const std::atomic<bool>* cancel);

    std::size_t Count() const { return m_n; }
    bool Ascending() const { return m_ascending; }
    double First() const { return m_n ? m_x[0] : 0.0; }
    double Last() const { return m_n ? m_x[m_n - 1] : 0.0; }
    const double* X() const { return m_x.data(); }
    const double* Y() const { return m_y.data(); }
    // The sums, shared by every column joined to them; null when X is not ascending.
    const std::shared_ptr<const TMeasureBlockSums>& Sums() const { return m_sums; }

    // The window ordered and clamped to the X range.
    void Clamp(double& a, double& b) const;
    // min, max and integrals of [a, b] from the block sums (a <= b, inside the X range).
    TMeasureWindowStats Stats(double a, double b) const;
    // Everything over [a, b] (any order, clamped). Needs Ascending() and Count() >= 1; throws
    // std::runtime_error(kNotAscendingMessage) otherwise.
    TMeasurements Measure(double a, double b, std::optional<double> level = std::nullopt,
                          double band = kDefaultSettlingBand) const;
    TMeasurements Measure(double a, double b, const TMeasureOptions& options) const;
    // Measure in two parts. The first from the block sums alone, O(n / kBlock + kBlock): every
    // value but rise, fall, period, frequency, settling, duty cycle, slews and crossings (left
    // NaN). The second adds those by walking
    // the window; WalkCost bounds the samples that walk visits (blocks passed whole cost
    // nothing), in O(blocks of the window).
    TMeasurements MeasureWithoutCrossings(double a, double b) const;
    void AddCrossings(TMeasurements& m, std::optional<double> level = std::nullopt,
                      double band = kDefaultSettlingBand) const;
    std::size_t WalkCost(const TMeasurements& m, std::optional<double> level = std::nullopt,
                         double band = kDefaultSettlingBand) const;
    void AddCrossings(TMeasurements& m, const TMeasureOptions& options) const;
    std::size_t WalkCost(const TMeasurements& m, const TMeasureOptions& options) const;

private:
    TColumnView m_x;
    TColumnView m_y;
    std::size_t m_n;
    bool m_ascending;
    std::shared_ptr<const TMeasureBlockSums> m_sums;
};
