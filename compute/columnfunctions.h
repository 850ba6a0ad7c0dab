#pragma once
// The functions of a whole column, along the first column x: each writes n values to out.
// x need not be evenly spaced. All run on every core; each costs O(n) (shift: O(n + pieces·log n)).

#include <QtGlobal>

// dy/dx: at inner points the second-order central difference for uneven steps (exact for a
// parabola); at the two ends the one-sided difference. Where one neighbouring step is zero (a
// repeated x) the other side's difference is used; with both zero the point is NaN. A single
// point has no slope: NaN.
void ColumnDerivative(const double* x, const double* y, qsizetype n, double* out);

// The rows of each piece of the running functions' parallel pass: their sums are added piece by
// piece, so a pass that carries them row by row (compute/growing.h) adds in the same order.
inline constexpr qsizetype kRunningGrain = qsizetype{1} << 16;

// The running functions below treat a NaN point of y as a hole: it stays NaN, and the steps
// into and out of it add neither area nor time, so one domain error does not end the curve.

// The running integral of y over x from the first sample (out[0] = 0): the exact integral of the
// straight line between samples, the trapezoid rule.
void ColumnIntegral(const double* x, const double* y, qsizetype n, double* out);

// The running time-weighted mean: the integral over the time its steps span (x - x[0] without
// holes); y itself where no time has passed yet.
void ColumnAverage(const double* x, const double* y, qsizetype n, double* out);

// The running root mean square: sqrt(integral of y² / time), the time as for the mean; |y|
// where no time has passed yet. The integral of y² is exact for the straight line between
// samples, as in the measurement table (measure/blocksums.h), so a curve's rms over a range and
// the table's RMS over that range are one number.
void ColumnRms(const double* x, const double* y, qsizetype n, double* out);

// y delayed by dx: out[i] = y at x[i] - dx, linearly interpolated; NaN outside the first
// column's range. At a repeated x the later sample counts. x must not decrease (false, and
// nothing written, when it does).
bool ColumnShift(const double* x, const double* y, qsizetype n, double dx, double* out);

// A phase in degrees made continuous: where it jumps by more than 180 from the last number
// before it, whole turns (360) are added or taken so the step is at most 180; the first number
// stays as it is. A NaN point stays NaN and the next number is compared with the last one before
// it. One pass on one core (each point's turns depend on all before it).
void ColumnUnwrap(const double* y, qsizetype n, double* out);

// Group delay in seconds from a phase in degrees against a frequency x in hertz: minus the
// derivative (ColumnDerivative) of the unwrapped phase, over 360 (-dphi/domega).
void ColumnGroupDelay(const double* x, const double* y, qsizetype n, double* out);

// True when x never decreases.
bool ColumnAscending(const double* x, qsizetype n);
