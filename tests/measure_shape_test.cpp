// Overshoot, undershoot, settling, duty cycle, slew rates, crossing counts and delays on analytic
// signals written on uneven time steps (long enough that the walks pass whole blocks), and their
// NaN and degenerate windows.
#include "measure/measure.h"
#include "signals.h"
#include "data/spiceraw.h"
#include "rawfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kAny = std::numeric_limits<double>::infinity();  // a value not checked

// The step response of a second-order system, damping zeta, natural frequency 1 rad/s.
constexpr double kZeta = 0.3;
const double kDamped = std::sqrt(1.0 - kZeta * kZeta);
double SecondOrder(double t)
{
    return 1.0 - std::exp(-kZeta * t) / kDamped * std::sin(kDamped * t + std::acos(kZeta));
}

// The last time in [0, end] where |f - target| reaches band, found on the function itself: a
// fine scan from the end, then bisection.
double LastBandExit(const std::function<double(double)>& f, double end, double target, double band)
{
    const auto outside = [&](double t) { return std::abs(f(t) - target) > band; };
    const double h = 1e-4;
    double t = end;
    while (t > 0.0 && !outside(t - h))
        t -= h;
    double lo = t - h, hi = t;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (outside(mid) ? lo : hi) = mid;
    }
    return hi;
}

// A trapezoidal pulse train between 0 and 1: period 1, edges of `edge` each, high (at the
// midpoint) for `duty` of the period, the first rise starting at `start`; every corner sampled,
// so the curve is the wave itself.
TSignal Pulses(double duty, double edge, double start, double periods, unsigned seed)
{
    std::vector<double> corners;
    for (double p = 0.0; p < periods; p += 1.0) {
        const double r = start + p;
        corners.insert(corners.end(), {r, r + edge, r + duty, r + duty + edge});
    }
    const auto wave = [=](double t) {
        const double u = t - start - std::floor(t - start);  // phase after the rise's start
        if (t < start)
            return 0.0;
        if (u < edge)
            return u / edge;
        if (u < duty)
            return 1.0;
        if (u < duty + edge)
            return 1.0 - (u - duty) / edge;
        return 0.0;
    };
    return Sampled(UnevenTimes(0.0, periods, static_cast<std::size_t>(periods * 20000), seed, corners), wave);
}

struct TWant {
    double overshoot, undershoot, settling, dutyCycle, slewRise, slewFall, crossings;  // NaN: NaN; kAny
};

void ExpectValue(const char* what, double got, double want, double tolerance)
{
    if (want == kAny)
        return;
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << what << " " << got;
    else
        EXPECT_NEAR(got, want, tolerance) << what;
}

}  // namespace

TEST(MeasureShape, AnalyticSignals)
{
    // The second-order response: its first peak sampled, the window long enough that y(B) is 1
    // to 1e-9; its overshoot is exp(-pi zeta / sqrt(1 - zeta^2)) of the step.
    const double peakAt = std::numbers::pi / kDamped;
    const TSignal second = Sampled(UnevenTimes(0.0, 80.0, 400000, 1, {peakAt}), SecondOrder);
    const double finalValue = SecondOrder(80.0);
    const double overshoot = (SecondOrder(peakAt) - finalValue) / finalValue * 100.0;
    EXPECT_NEAR(overshoot, 100.0 * std::exp(-std::numbers::pi * kZeta / kDamped), 1e-6);
    const double settling2 = LastBandExit(SecondOrder, 80.0, finalValue, 0.02 * finalValue);
    const double settling5 = LastBandExit(SecondOrder, 80.0, finalValue, 0.05 * finalValue);
    // The same falling from 3 to 1: the percentages stay, the direction turns.
    const TSignal falling = Sampled(second.x, [](double t) { return 3.0 - 2.0 * SecondOrder(t); });
    // Dips to -0.5 first, overshoots to 1.3, leaves the 2 % band last at (3, 0.9): enters it at
    // 3.8 (0.98); a 10 % band holds 0.9, so it settles where 1.3 comes down to 1.1, at 2.5. From
    // its low at 1 the step is 1.5 and the band [0.97, 1.03], entered at 3.7.
    const TSignal dip{{0, 1, 2, 3, 4, 10}, {0, -0.5, 1.3, 0.9, 1.0, 1.0}};
    // Pulses of 30 % duty with edges of 0.02: 10 % to 90 % in 0.016, at 0.8 / 0.016 = 50 / s; above
    // 0.25 for the duty plus half an edge.
    const TSignal pulses = Pulses(0.3, 0.02, 0.1, 10.0, 2);
    // A ramp 0 to 5 over [1, 3]: one crossing of 2.5, at 2; above it for half of [0, 4].
    const TSignal ramp = Sampled(UnevenTimes(0.0, 4.0, 30000, 3, {1.0, 3.0}),
                                 [](double t) { return std::clamp(2.5 * (t - 1.0), 0.0, 5.0); });
    // Flat: no step, nothing above its level (the midpoint is the value), no edge.
    const TSignal flat{{0, 0.5, 2}, {1, 1, 1}};

    struct TRow {
        const char* name;
        const TSignal& signal;
        double a, b;
        std::optional<double> level;
        double band;
        TWant want;
        double tolerance;
    };
    const TRow rows[] = {
        {"SecondOrder", second, 0.0, 80.0, std::nullopt, 0.02, {overshoot, 0.0, settling2, kAny, kAny, kAny, kAny}, 1e-4},
        {"SecondOrderFivePercent", second, 0.0, 80.0, 0.5, 0.05, {overshoot, 0.0, settling5, kAny, kAny, kAny, 1.0}, 1e-4},
        {"SecondOrderFalling", falling, 0.0, 80.0, std::nullopt, 0.02, {overshoot, 0.0, settling2, kAny, kAny, kAny, kAny}, 1e-4},
        {"Dip", dip, 0.0, 10.0, 0.0, 0.02, {30.0, 50.0, 3.8, (1.3 / 1.8 + 8.0) / 10.0, kAny, kAny, 1.0}, 1e-12},
        {"DipWideBand", dip, 0.0, 10.0, 0.0, 0.10, {30.0, 50.0, 2.5, (1.3 / 1.8 + 8.0) / 10.0, kAny, kAny, 1.0}, 1e-12},
        {"DipFromItsLow", dip, 1.0, 10.0, 0.0, 0.02, {20.0, 0.0, 2.7, (1.3 / 1.8 + 8.0) / 9.0, kAny, kAny, 1.0}, 1e-12},
        {"Pulses", pulses, 0.0, 10.0, std::nullopt, 0.02, {kNaN, kNaN, kNaN, 0.3, 50.0, 50.0, 20.0}, 1e-9},
        {"PulsesLowLevel", pulses, 0.0, 10.0, 0.25, 0.02, {kNaN, kNaN, kNaN, 0.31, 50.0, 50.0, 20.0}, 1e-9},
        {"PulsesPart", pulses, 0.1, 2.6, std::nullopt, 0.02, {kNaN, kNaN, kNaN, 0.9 / 2.5, 50.0, 50.0, 6.0}, 1e-9},
        {"Ramp", ramp, 0.0, 4.0, std::nullopt, 0.02, {0.0, 0.0, 2.96, 0.5, 2.5, kNaN, 1.0}, 1e-9},
        {"Flat", flat, 0.0, 2.0, std::nullopt, 0.02, {kNaN, kNaN, kNaN, 0.0, kNaN, kNaN, 0.0}, 0.0},
        {"OnePoint", flat, 0.5, 0.5, std::nullopt, 0.02, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0.0}, 0.0},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        const TMeasureColumn column(MakeValueBuffer(r.signal.x), MakeValueBuffer(r.signal.y), r.signal.x.size());
        const TMeasurements m = column.Measure(r.a, r.b, r.level, r.band);
        ExpectValue("overshoot", m.Overshoot, r.want.overshoot, r.tolerance);
        ExpectValue("undershoot", m.Undershoot, r.want.undershoot, r.tolerance);
        ExpectValue("settling", m.Settling, r.want.settling, r.tolerance);
        ExpectValue("dutyCycle", m.DutyCycle, r.want.dutyCycle, r.tolerance);
        ExpectValue("slewRise", m.SlewRise, r.want.slewRise, r.tolerance * 1e3);
        ExpectValue("slewFall", m.SlewFall, r.want.slewFall, r.tolerance * 1e3);
        ExpectValue("crossings", m.Crossings, r.want.crossings, 0.0);
        // The walks added later give the same values.
        TMeasurements later = column.MeasureWithoutCrossings(r.a, r.b);
        EXPECT_TRUE(std::isnan(later.Settling) && std::isnan(later.DutyCycle) && std::isnan(later.Crossings));
        column.AddCrossings(later, r.level, r.band);
        for (const auto& [got, want] : {std::pair{later.Settling, m.Settling}, std::pair{later.DutyCycle, m.DutyCycle},
                                        std::pair{later.SlewRise, m.SlewRise}, std::pair{later.Crossings, m.Crossings}})
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << got << " " << want;
    }
}

TEST(MeasureShape, SettlingWalksBackOnlyThroughTheSettledBlocks)
{
    // Settled after some 10 of 80 s: the walk visits the last outside block and passes the rest.
    const TSignal second = Sampled(UnevenTimes(0.0, 80.0, 400000, 4), SecondOrder);
    const TMeasureColumn column(MakeValueBuffer(second.x), MakeValueBuffer(second.y), second.x.size());
    const TMeasurements m = column.MeasureWithoutCrossings(0.0, 80.0);
    const std::size_t withSettling = column.WalkCost(m, 2.0, 0.02);
    const std::size_t withoutSettling = column.WalkCost(m, 2.0, std::nan(""));
    EXPECT_GT(withSettling, withoutSettling);
    EXPECT_LE(withSettling - withoutSettling, TMeasureBlockSums::kBlock);
    // Two whole blocks, the window to the last sample: the second passed, the first walked.
    std::vector<double> t(2 * TMeasureBlockSums::kBlock);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<double>(i);
    const TSignal fast = Sampled(t, [](double v) { return 1.0 - std::exp(-v / 100.0); });
    const TMeasureColumn whole(MakeValueBuffer(fast.x), MakeValueBuffer(fast.y), fast.x.size());
    const TMeasurements w = whole.MeasureWithoutCrossings(0.0, fast.x.back());
    EXPECT_EQ(whole.WalkCost(w, 2.0, 0.02) - whole.WalkCost(w, 2.0, std::nan("")), TMeasureBlockSums::kBlock);
    EXPECT_NEAR(whole.Measure(0.0, fast.x.back(), 2.0, 0.02).Settling, -100.0 * std::log(0.02 * w.Delta + std::exp(-fast.x.back() / 100.0)), 1e-2);
}

TEST(MeasureShape, NaNSamples)
{
    // A NaN while settled: outside the band, the entry at the first number after it. The duty
    // cycle is NaN like the integral; crossings pass over it.
    const TSignal s{{0, 1, 2, 3, 4, 5}, {0, 2, 1, kNaN, 1, 1}};
    const TMeasureColumn column(MakeValueBuffer(s.x), MakeValueBuffer(s.y), s.x.size());
    const TMeasurements m = column.Measure(0.0, 5.0, 0.5);
    EXPECT_EQ(m.Settling, 4.0);
    EXPECT_TRUE(std::isnan(m.DutyCycle));
    EXPECT_EQ(m.Crossings, 1.0);
    EXPECT_EQ(m.Overshoot, 100.0);
    // Away from the NaN every value is there.
    const TMeasurements clean = column.Measure(0.0, 2.0, 0.5);
    EXPECT_EQ(clean.DutyCycle, 1.75 / 2.0);
    EXPECT_NEAR(clean.Settling, 1.98, 1e-15);  // 2 -> 1 enters [0.98, 1.02] at 1.98
    // A NaN at the window's end: no step, nothing that depends on it.
    const TMeasurements nanEnd = column.Measure(0.0, 3.0, 0.5);
    EXPECT_TRUE(std::isnan(nanEnd.Overshoot) && std::isnan(nanEnd.Undershoot) && std::isnan(nanEnd.Settling));
}

TEST(MeasureShape, DelayBetweenTraces)
{
    // The reference rises first at 0.1 + 0.01; a copy 0.25 later; an inverted copy falls first,
    // its first rise 0.3 + 0.25 after the reference's.
    const TSignal ref = Pulses(0.3, 0.02, 0.1, 3.0, 5);
    const TSignal later = Pulses(0.3, 0.02, 0.35, 3.0, 6);
    TSignal inverted = later;
    for (double& y : inverted.y)
        y = 1.0 - y;
    const TSignal flat{{0, 3}, {1, 1}};
    const auto measure = [](const TSignal& s) {
        return TMeasureColumn(MakeValueBuffer(s.x), MakeValueBuffer(s.y), s.x.size()).Measure(0.0, 3.0);
    };
    const TMeasurements r = measure(ref);
    struct TRow {
        const char* name;
        TMeasurements trace;
        double want;
    };
    const TRow rows[] = {
        {"Itself", r, 0.0},
        {"Later", measure(later), 0.25},
        {"Inverted", measure(inverted), 0.25 + 0.3},
        {"NoCrossing", measure(flat), kNaN},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectValue("delay", MeasureDelay(row.trace, r), row.want, 1e-12);
    }
    EXPECT_TRUE(std::isnan(MeasureDelay(r, measure(flat))));
    // A reference falling first: the trace's first fall.
    EXPECT_NEAR(MeasureDelay(measure(later), measure(inverted)), 0.3, 1e-12);
}

TEST(MeasureShape, RiseAndFallThresholds)
{
    // The ramp 0 to 5 over [1, 3] and pulses with edges of 0.02: the rise between the thresholds,
    // the slew their difference over it (so the same for any thresholds on a straight edge).
    const TSignal ramp = Sampled(UnevenTimes(0.0, 4.0, 30000, 7, {1.0, 3.0}),
                                 [](double t) { return std::clamp(2.5 * (t - 1.0), 0.0, 5.0); });
    const TSignal pulses = Pulses(0.3, 0.02, 0.1, 10.0, 8);
    struct TRow {
        const char* name;
        const TSignal& signal;
        double low, high;
        double rise, fall, slew;
    };
    const TRow rows[] = {
        {"RampDefault", ramp, 0.1, 0.9, 1.6, kNaN, 2.5},
        {"RampTwentyEighty", ramp, 0.2, 0.8, 1.2, kNaN, 2.5},
        {"RampWhole", ramp, 0.0, 1.0, kNaN, kNaN, kNaN},  // 0 is reached, never crossed upwards
        {"PulsesTwentyEighty", pulses, 0.2, 0.8, 0.012, 0.012, 50.0},
        {"PulsesFiveNinetyFive", pulses, 0.05, 0.95, 0.018, 0.018, 50.0},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        const TMeasureColumn column(MakeValueBuffer(r.signal.x), MakeValueBuffer(r.signal.y), r.signal.x.size());
        TMeasureOptions options;
        options.Low = r.low;
        options.High = r.high;
        const TMeasurements m = column.Measure(r.signal.x.front(), r.signal.x.back(), options);
        ExpectValue("rise", m.Rise, r.rise, 1e-9);
        ExpectValue("fall", m.Fall, r.fall, 1e-9);
        ExpectValue("slewRise", m.SlewRise, r.slew, 1e-6);
        ExpectValue("slewFall", m.SlewFall, std::isnan(r.fall) ? kNaN : r.slew, 1e-6);
        TMeasurements later = column.MeasureWithoutCrossings(r.signal.x.front(), r.signal.x.back());
        column.AddCrossings(later, options);
        EXPECT_TRUE(later.Rise == m.Rise || (std::isnan(later.Rise) && std::isnan(m.Rise)));
    }
}

namespace {

// The number ngspice printed into dir/name: "NAME = VALUE".
double Printed(const QDir& dir, const char* name)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return kNaN;
    const QString line = QString::fromLatin1(file.readAll()).trimmed();
    const qsizetype equals = line.indexOf(u'=');
    bool ok = false;
    const double value = line.mid(equals + 1).trimmed().toDouble(&ok);
    return equals > 0 && ok ? value : kNaN;
}

}  // namespace

// ngspice's .meas on two straight-edged sources (their corners are time points of the run, so
// the curve through the written points is the signal itself): TRIG/TARG gives the delay between
// their rises, WHEN the first fall; ngspice prints six digits.
TEST(MeasureShape, DelayAndCrossingAsNgspiceMeasuresThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(RunNgspice(QDir(dir.path()), "edges\n"
                                             "V1 a 0 PWL(0 0 1m 0 1.5m 1 3m 1 3.2m 0 5m 0)\n"
                                             "V2 b 0 PWL(0 0 1.4m 0 2.2m 1 3.5m 1 4.1m 0 5m 0)\n"
                                             "R1 a 0 1k\n"
                                             "R2 b 0 1k\n"
                                             ".tran 10u 5m\n"
                                             ".control\n"
                                             "run\n"
                                             "meas tran tdelay TRIG v(a) VAL=0.5 RISE=1 TARG v(b) VAL=0.5 RISE=1\n"
                                             "meas tran tfall WHEN v(b)=0.5 FALL=1\n"
                                             "print tdelay > delay.txt\n"
                                             "print tfall > fall.txt\n"
                                             "set filetype=binary\n"
                                             "write tran.raw v(a) v(b)\n"
                                             ".endc\n"
                                             ".end\n"));
    const double delay = Printed(QDir(dir.path()), "delay.txt");
    const double fall = Printed(QDir(dir.path()), "fall.txt");
    EXPECT_NEAR(delay, 0.55e-3, 1e-9);
    EXPECT_NEAR(fall, 3.8e-3, 1e-9);

    const TSpiceRawResult raw = ReadSpiceRaw(dir.filePath(QStringLiteral("tran.raw")));
    ASSERT_EQ(raw.Error, QString());
    ASSERT_EQ(raw.Table.Columns.size(), 3u);
    const std::vector<double>& time = *raw.Table.Columns[0];
    const std::vector<double>& a = *raw.Table.Columns[1];
    const std::vector<double>& b = *raw.Table.Columns[2];
    const TMeasurements ma = TMeasureColumn(MakeValueBuffer(time), MakeValueBuffer(a), time.size()).Measure(0.0, 5e-3, 0.5);
    const TMeasurements mb = TMeasureColumn(MakeValueBuffer(time), MakeValueBuffer(b), time.size()).Measure(0.0, 5e-3, 0.5);
    EXPECT_NEAR(MeasureDelay(mb, ma), delay, 1e-6 * delay);
    EXPECT_NEAR(mb.FirstDown, fall, 1e-6 * fall);
    EXPECT_EQ(mb.Crossings, 2.0);
    // Above 0.5 from 1.25 ms to 3.1 ms.
    EXPECT_NEAR(ma.DutyCycle, 1.85e-3 / 5e-3, 1e-12);
}
