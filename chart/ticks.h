#pragma once
// "Nice" tick steps (1, 2 or 5 times a power of ten) and the tick values of a range.
// Tick k is k * step with an integer k, never an accumulated sum, so zero is exact. Every
// routine is finite for any finite range, including spans that overflow a double, and the
// number of ticks is bounded by the caller's cap.

#include <vector>

class TTicks {
public:
    // The smallest nice step >= rawStep; the largest finite nice step when that overflows.
    static double NiceStepAtLeast(double rawStep);
    // The nice step after `step` (1 -> 2 -> 5 -> 10 ...).
    static double NextNiceStep(double step);
    // The nice step before `step` (10 -> 5 -> 2 -> 1 ...).
    static double PreviousNiceStep(double step);
    // The step that a spacing of `minPixels` over `lengthPixels` asks for on [minimum, maximum],
    // never below what the doubles of that range can still tell apart.
    static double StepForSpacing(double minimum, double maximum, double lengthPixels, double minPixels);
    // Pixels between two ticks of `step` on [minimum, maximum] over `lengthPixels`.
    static double StepPixels(double step, double minimum, double maximum, double lengthPixels);
    // The multiples of step inside [minimum, maximum], ascending. Leaves `out` empty when more
    // than maxCount would be needed. O(count).
    static void Generate(double minimum, double maximum, double step, int maxCount, std::vector<double>& out);
};

#include <functional>

// Ticks of a logarithmic axis on [minimum, maximum], both > 0. Labelled ticks are picked from
// the finest level whose labels fit: every mantissa 1..9 of each decade, then 1, 2 and 5, then
// the decades, then every n-th decade (n = 2, 3, 5, 10, 20, 30, 50, ...). Unlabelled minor ticks
// mark the mantissas 2..9 while a decade is wide enough for them, else the decades skipped.
// A span under a decade gets nice linear steps instead (placed on the log scale) when they give
// more labels. Tick values are the nearest doubles of their decimal texts (1e-15, 2e3), so labels
// read exactly. O(ticks) per level tried, bounded by maxCount.
struct TLogTickSet {
    std::vector<double> Labelled;
    std::vector<double> Minor;
};

class TLogTicks {
public:
    // neededGap: the pixels the given labels need between neighbouring ticks.
    static void Pick(double minimum, double maximum, double lengthPixels, int maxCount,
                     const std::function<double(const std::vector<double>&)>& neededGap, TLogTickSet& out);
    // m * 10^exponent as the double nearest to its decimal text; 0 when out of range.
    static double Decimal(int mantissa, int exponent);
};
