/*
 * Finds where the gain and phase curves of an AC sweep fall through the levels that define
 * bandwidth and margins, and picks those curves out of a list of names. AcMargins checks the sweep
 * and unwraps the phase; FirstFall then brackets a crossing between two samples and refines it on
 * the local cubic, and Cubic reads the other curve at the same point.
 */
#include "spectrum/margins.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace spectrum {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The cubic through the (up to) four samples around interval [i, i + 1], at u.
double Cubic(const std::vector<double>& u, const std::vector<double>& v, std::size_t i, double at)
{
    const std::size_t n = u.size();
    // Near an end the group of four shifts inwards: with 10 samples, interval 8 uses samples 6 to
    // 9. Fewer than four samples are all used.
    std::size_t lo = i > 0 ? i - 1 : 0;
    std::size_t hi = std::min(n - 1, lo + 3);
    lo = hi >= 3 ? std::min(lo, hi - 3) : 0;
    double sum = 0.0;
    for (std::size_t j = lo; j <= hi; ++j) {
        double l = 1.0;
        for (std::size_t m = lo; m <= hi; ++m)
            if (m != j)
                l *= (at - u[m]) / (u[j] - u[m]);
        sum += v[j] * l;
    }
    return sum;
}

// The first u where v falls through level, or NaN.
double FirstFall(const std::vector<double>& u, const std::vector<double>& v, double level, std::size_t* interval)
{
    for (std::size_t i = 0; i + 1 < u.size(); ++i) {
        // A curve that starts at or below the level has not fallen through it; it must first be
        // above.
        if (!(v[i] > level && v[i + 1] <= level))
            continue;
        double a = u[i], b = u[i + 1];
        // Bisection on the cubic, which passes through both samples: a stays above the level, b at
        // or below it.
        for (int step = 0; step < 100 && b - a > 1e-15 * std::max(1.0, std::abs(a)); ++step) {
            const double m = 0.5 * (a + b);
            (Cubic(u, v, i, m) > level ? a : b) = m;
        }
        *interval = i;
        return 0.5 * (a + b);
    }
    // The interval is left untouched here, so callers must test for NaN before using it.
    return kNan;
}

}  // namespace

TMargins AcMargins(const double* frequency, const double* gainDb, const double* phaseDeg, std::size_t count)
{
    TMargins m;
    if (count < 2) {
        m.Error = "the sweep holds fewer than 2 points";
        return m;
    }
    std::vector<double> u(count), gain(gainDb, gainDb + count), phase(phaseDeg, phaseDeg + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(frequency[i] > 0.0) || !std::isfinite(frequency[i]) || !std::isfinite(gain[i]) ||
            !std::isfinite(phase[i])) {
            m.Error = "the sweep has a frequency not above 0, or NaN";
            return m;
        }
        u[i] = std::log10(frequency[i]);
        if (i > 0 && !(u[i] > u[i - 1])) {
            m.Error = "X is not ascending";
            return m;
        }
    }
    // Unwrapped, and turned by whole turns so that the sweep starts in (-180, 180].
    for (std::size_t i = 1; i < count; ++i)
        phase[i] -= 360.0 * std::round((phase[i] - phase[i - 1]) / 360.0);
    // A start of 190 degrees gives one turn and becomes -170; a start of 180 stays.
    const double turn = 360.0 * std::ceil((phase[0] - 180.0) / 360.0);
    for (double& p : phase)
        p -= turn;

    auto at = [&](double uu) { return std::pow(10.0, uu); };
    m.DcGain = gain[0];
    std::size_t i = 0;
    const double u3 = FirstFall(u, gain, m.DcGain - 10.0 * std::log10(2.0), &i);
    m.Bandwidth3dB = std::isnan(u3) ? kNan : at(u3);
    const double u1 = FirstFall(u, gain, 0.0, &i);
    m.UnityGain = std::isnan(u1) ? kNan : at(u1);
    // Read before the next search overwrites i. A phase of -120 degrees at unity gain gives a
    // margin of 60.
    m.PhaseMargin = std::isnan(u1) ? kNan : 180.0 + Cubic(u, phase, i, u1);
    // This needs the unwrapped phase: samples at -179 and 179 have become -179 and -181, a fall
    // through -180.
    const double u180 = FirstFall(u, phase, -180.0, &i);
    m.PhaseCrossover = std::isnan(u180) ? kNan : at(u180);
    m.GainMargin = std::isnan(u180) ? kNan : -Cubic(u, gain, i, u180);
    return m;
}

bool FindAcVectors(const std::vector<std::string>& names, const std::string& name, TAcVectors& found)
{
    auto index = [&](const std::string& wanted) {
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == wanted)
                return static_cast<int>(k);
        return -1;
    };
    found = TAcVectors();
    found.Name = name;
    if (name.empty()) {
        for (const std::string& n : names) {
            // "db(out)" yields "out"; the length test rules out an empty name.
            if (n.size() > 4 && n.starts_with("db(") && n.back() == ')' &&
                index("ph(" + n.substr(3, n.size() - 4) + ")") >= 0) {
                found.Name = n.substr(3, n.size() - 4);
                break;
            }
        }
    }
    found.Gain = index("db(" + found.Name + ")");
    if (found.Gain < 0) {
        found.Gain = index("mag(" + found.Name + ")");
        // Tells the caller that the values at Gain still need converting to dB.
        found.GainInDb = false;
    }
    found.Phase = index("ph(" + found.Name + ")");
    return !found.Name.empty() && found.Gain >= 0 && found.Phase >= 0;
}

}  // namespace spectrum
