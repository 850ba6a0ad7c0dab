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
