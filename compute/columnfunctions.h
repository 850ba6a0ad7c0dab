#pragma once
// The functions of a whole column, along the first column x: each writes n values to out.
// x need not be evenly spaced. All run on every core; each costs O(n) (shift: O(n + pieces·log n)).

#include <QtGlobal>

// dy/dx: at inner points the second-order central difference for uneven steps (exact for a
// parabola); at the two ends the one-sided difference. Where one neighbouring step is zero (a
// repeated x) the other side's difference is used; with both zero the point is NaN. A single
// point has no slope: NaN.
void ColumnDerivative(const double* x, const double* y, qsizetype n, double* out);

// The running trapezoid integral of y over x from the first sample (out[0] = 0).
void ColumnIntegral(const double* x, const double* y, qsizetype n, double* out);

// The running time-weighted mean: integral / (x - x[0]); y[0] where no time has passed yet.
void ColumnAverage(const double* x, const double* y, qsizetype n, double* out);

// The running root mean square: sqrt(integral of y² / (x - x[0])); |y[0]| where no time has
// passed yet.
void ColumnRms(const double* x, const double* y, qsizetype n, double* out);

// y delayed by dx: out[i] = y at x[i] - dx, linearly interpolated; NaN outside the first
// column's range. At a repeated x the later sample counts. x must not decrease (false, and
// nothing written, when it does).
bool ColumnShift(const double* x, const double* y, qsizetype n, double dx, double* out);

// True when x never decreases.
bool ColumnAscending(const double* x, qsizetype n);
