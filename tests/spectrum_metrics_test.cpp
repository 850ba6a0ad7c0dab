// The spectrum engine against tones whose metrics are known in closed form.
#include "spectrum/margins.h"
#include "spectrum/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

using namespace spectrum;

namespace {

constexpr double kPi = std::numbers::pi;

// An ideal 12-bit mid-rise quantiser over [-1, 1) fed a full-scale sine of `cycles` periods.
std::vector<double> QuantisedSine(std::size_t n, double cycles)
{
    const double lsb = 2.0 / 4096.0;
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::sin(2.0 * kPi * cycles * static_cast<double>(i) / static_cast<double>(n));
        const double code = std::clamp(std::floor(v / lsb), -2048.0, 2047.0);
        y[i] = (code + 0.5) * lsb;
    }
    return y;
}

TSpectrumOptions With(TWindowKind kind, double beta = 0.0)
{
    TSpectrumOptions o;
    o.Window = TWindow{kind, beta};
    return o;
}

// An adaptive time grid: 100 steps a period on average, each step 0.6 to 1.4 times the mean.
std::vector<double> AdaptiveGrid(double periods, double frequency)
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> spread(0.6, 1.4);
    const double mean = 1.0 / (100.0 * frequency);
    std::vector<double> t{0.0};
    while (t.back() < periods / frequency)
        t.push_back(t.back() + mean * spread(random));
    return t;
}

}  // namespace

TEST(SpectrumWindows, ConstantsOfTheCommonWindows)
{
    struct Case {
        TWindowKind kind;
        double sidelobe, enbw, scallop;
    };
    const Case cases[] = {{TWindowKind::Rectangular, -13.26, 1.00, 3.92},
                          {TWindowKind::Hann, -31.47, 1.50, 1.42},
                          {TWindowKind::BlackmanHarris4, -92.0, 2.00, 0.83},
                          {TWindowKind::FlatTop, -95.0, 3.81, 0.004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WindowName(c.kind));
        const TWindowConstants k = WindowConstants(TWindow{c.kind, 0.0}, 1024);
        EXPECT_NEAR(k.HighestSidelobe, c.sidelobe, 0.6);
        EXPECT_NEAR(k.Enbw, c.enbw, 0.01);
        EXPECT_NEAR(k.ScallopLoss, c.scallop, 0.01);
    }
    // Kaiser with beta 0 is the rectangle; I0 widens it with beta.
    EXPECT_NEAR(WindowConstants(TWindow{TWindowKind::Kaiser, 0.0}).Enbw, 1.0, 1e-9);
    EXPECT_NEAR(WindowConstants(TWindow{TWindowKind::Kaiser, 8.6}).Enbw, 1.72, 0.02);
}

TEST(SpectrumMetrics, QuantiserOffBinRectangularLeaks)
{
    const TSpectrumResult r = Analyse(QuantisedSine(4096, 67.1), 4096.0, With(TWindowKind::Rectangular));
    ASSERT_EQ(r.Error, "");
    EXPECT_NEAR(r.Enob, 2.16, 0.01);
    EXPECT_NEAR(r.Sfdr, 19.0, 0.1);
}

namespace {

// The record's own SINAD, from the samples alone: the three-parameter sine fit of IEEE 1057 at
// the known frequency (least squares on cos, sin and 1), the residual as noise and distortion.
// No FFT and no window.
double RecordSinad(const std::vector<double>& y, double cycles)
{
    const std::size_t n = y.size();
    double m[3][4] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const double phase = 2.0 * kPi * cycles * static_cast<double>(i) / static_cast<double>(n);
        const double basis[3] = {std::cos(phase), std::sin(phase), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * y[i];
        }
    }
    for (int p = 0; p < 3; ++p)  // Gauss-Jordan; the matrix is well conditioned
        for (int r = 0; r < 3; ++r) {
            if (r == p)
                continue;
            const double f = m[r][p] / m[p][p];
            for (int c = 0; c < 4; ++c)
                m[r][c] -= f * m[p][c];
        }
    const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], dc = m[2][3] / m[2][2];
    double residual = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double phase = 2.0 * kPi * cycles * static_cast<double>(i) / static_cast<double>(n);
        const double e = y[i] - a * std::cos(phase) - b * std::sin(phase) - dc;
        residual += e * e / static_cast<double>(n);
    }
    return 10.0 * std::log10((a * a + b * b) / 2.0 / residual);
}

}  // namespace

// A coherent record with the period count prime to the length samples every phase of the sine
// once. Its error is then 1.0008 LSB^2/12 (the sine dwells at its peaks, where the outermost
// code's error is near half an LSB), which is 11.9996 bits, not 12.02: the rectangular window
// reads exactly the record's own SINAD. The other windows scale noise by their ENBW, exact for
// white noise only; this error is a comb of folded harmonics, so they read within 0.02 bits.
TEST(SpectrumMetrics, QuantiserCoherentGivesTwelveBitsInAnyWindow)
{
    const std::vector<double> y = QuantisedSine(4096, 67.0);
    const double exact = EnobFromSinad(RecordSinad(y, 67.0));
    EXPECT_NEAR(exact, 11.9996, 1e-4);
    EXPECT_NEAR(Analyse(y, 4096.0, With(TWindowKind::Rectangular)).Enob, exact, 1e-9);
    for (const TWindowKind kind : {TWindowKind::Rectangular, TWindowKind::Hann, TWindowKind::BlackmanHarris4,
                                   TWindowKind::FlatTop, TWindowKind::Kaiser}) {
        SCOPED_TRACE(WindowName(kind));
        const TSpectrumResult r = Analyse(y, 4096.0, With(kind, 12.0));
        ASSERT_EQ(r.Error, "");
        EXPECT_NEAR(r.Enob, 12.0, 0.02);
    }
}

// Half a bin off, two things lower ENOB below 12: the record's own error (4,096 samples of a
// tone 67.5 periods long take the phases of a grid of 8,192 a period, where the error's 8,192
// teeth a period alias: 1.039 LSB^2/12, 11.972 bits), and the window's leakage beyond its main
// lobe (-86.5 dBc at 4,096 points; its sidelobes fall 6 dB an octave). Their sum is what the
// analysis reads.
TEST(SpectrumMetrics, QuantiserOffBinBlackmanHarris)
{
    const TSpectrumOptions bh = With(TWindowKind::BlackmanHarris4);
    for (const auto& [off, least] : {std::pair{0.1, 11.95}, std::pair{0.5, 11.93}}) {
        SCOPED_TRACE(off);
        const std::vector<double> y = QuantisedSine(4096, 67.0 + off);
        const TSpectrumResult r = Analyse(y, 4096.0, bh);
        ASSERT_EQ(r.Error, "");
        EXPECT_GE(r.Enob, least);
        std::vector<double> tone(y.size());
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = std::sin(2.0 * kPi * (67.0 + off) * static_cast<double>(i) / 4096.0);
        const double leakage = std::pow(10.0, -Analyse(tone, 4096.0, bh).Sinad / 10.0);
        const double own = std::pow(10.0, -RecordSinad(y, 67.0 + off) / 10.0);
        EXPECT_NEAR(r.Enob, EnobFromSinad(-10.0 * std::log10(own + leakage)), 0.006);
    }
}

TEST(SpectrumMetrics, EnobUsesTheExactConstants)
{
    EXPECT_DOUBLE_EQ(EnobFromSinad(20.0 * std::log10(std::sqrt(1.5)) + 20.0 * std::log10(2.0) * 10.0), 10.0);
}

TEST(SpectrumMetrics, ThdOfFourTonesAtAudioRate)
{
    const std::size_t n = 44100;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        x[i] = std::cos(2 * kPi * 1000 * t) + 8e-4 * std::sin(2 * kPi * 2000 * t) +
               2e-5 * std::cos(2 * kPi * 3000 * t - kPi / 4) + 8e-6 * std::sin(2 * kPi * 4000 * t);
    }
    for (const TWindowKind kind : {TWindowKind::Rectangular, TWindowKind::Hann, TWindowKind::BlackmanHarris4}) {
        SCOPED_TRACE(WindowName(kind));
        const TSpectrumResult r = Analyse(x, 44100.0, With(kind));
        ASSERT_EQ(r.Error, "");
        EXPECT_NEAR(r.ThdPercent, 0.0800, 0.00005);
        EXPECT_NEAR(r.Thd, -61.94, 0.005);
        EXPECT_NEAR(r.Fundamental, 1000.0, 1e-6);
        ASSERT_EQ(r.HarmonicList.size(), 5u);
        EXPECT_NEAR(r.HarmonicList[0].Level, 20 * std::log10(8e-4), 0.001);
    }
}

TEST(SpectrumMetrics, HarmonicsBeyondNyquistFoldOrAreLeftOut)
{
    // A tone at 0.3 fs with HD3 at 0.9 fs, which folds to 0.1 fs.
    const std::size_t n = 1000;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        x[i] = std::sin(2 * kPi * 300 * t) + 1e-3 * std::sin(2 * kPi * 900 * t);
    }
    TSpectrumOptions o = With(TWindowKind::Rectangular);
    o.Harmonics = 3;
    const TSpectrumResult folded = Analyse(x, 1000.0, o);
    EXPECT_TRUE(folded.Folded);
    EXPECT_NEAR(folded.Thd, -60.0, 1e-6);
    o.Fold = false;
    const TSpectrumResult kept = Analyse(x, 1000.0, o);
    EXPECT_FALSE(kept.Folded);
    EXPECT_LT(kept.Thd, -200.0);         // nothing left at 2 f = 0.6 fs -> 0.4 fs
    EXPECT_NEAR(kept.Snr, 60.0, 1e-6);  // the unfolded HD3 counts as noise
}

TEST(SpectrumResample, HermiteOnAnAdaptiveGridMeetsTheDistortion)
{
    const double f = 1000.0;
    const std::vector<double> t = AdaptiveGrid(41.0, f);
    auto signal = [&](double s) {
        const double w = 2 * kPi * f * s;
        return std::sin(w) + 1e-4 * std::sin(2 * w) + std::pow(10.0, -4.5) * std::sin(3 * w);
    };
    std::vector<double> y(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        y[i] = signal(t[i]);
    const double to = 41.0 / f;
    const std::size_t n = 4096;
    TSpectrumOptions o = With(TWindowKind::Rectangular);
    const double expected = 10.0 * std::log10(1e-8 + 1e-9);
    const TResampled hermite = Resample(t.data(), y.data(), t.size(), 0.0, to, n, false);
    EXPECT_NEAR(Analyse(hermite.Y, n / to, o).Thd, expected, 0.02);
    // Linear interpolation's error, spread by the uneven steps, lifts the noise floor.
    const TResampled linear = Resample(t.data(), y.data(), t.size(), 0.0, to, n, true);
    EXPECT_GT(Analyse(linear.Y, n / to, o).NoiseFloor, Analyse(hermite.Y, n / to, o).NoiseFloor + 30.0);
}

TEST(SpectrumResample, FloorOfAPureToneIsLowAndStatedWithinSixDb)
{
    const double f = 1000.0;
    const std::vector<double> t = AdaptiveGrid(41.0, f);
    std::vector<double> y(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        y[i] = std::sin(2 * kPi * f * t[i]);
    const double to = 41.0 / f;
    for (const bool linear : {false, true}) {
        SCOPED_TRACE(linear);
        const std::size_t n = 4096;
        const TResampled r = Resample(t.data(), y.data(), t.size(), 0.0, to, n, linear);
        double squares = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double e = r.Y[k] - std::sin(2 * kPi * f * to * static_cast<double>(k) / static_cast<double>(n));
            squares += e * e;
        }
        const double trueFloor = FloorDbc(std::sqrt(squares / static_cast<double>(n)), n, 0.5);
        const double stated = FloorDbc(r.ErrorRms, n, 0.5);
        if (!linear) {
            EXPECT_LE(stated, -130.0);
        }
        EXPECT_NEAR(stated, trueFloor, 6.0);
    }
}

TEST(SpectrumResample, SmoothLengthsHaveOnlyTwoThreeAndFive)
{
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 1}, {7, 8}, {44101, 45000}, {4096, 4096}, {1000001, 1012500}};
    for (const auto& [n, m] : cases)
        EXPECT_EQ(SmoothLength(n), m) << n;
}

TEST(SpectrumMetrics, BadInputIsAMessageNotANumber)
{
    std::vector<double> sine(64);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2 * kPi * 5 * static_cast<double>(i) / 64.0);
    std::vector<double> nan = sine;
    nan[10] = NAN;
    TSpectrumOptions above = With(TWindowKind::Hann);
    above.Fundamental = 40.0;
    TSpectrumOptions inDc = With(TWindowKind::Hann);
    inDc.Fundamental = 1.0;
    struct Case {
        std::vector<double> samples;
        TSpectrumOptions options;
        const char* error;
    };
    const Case cases[] = {{std::vector<double>(15, 1.0), With(TWindowKind::Hann), "fewer than 16"},
                          {nan, With(TWindowKind::Hann), "NaN"},
                          {std::vector<double>(64, 3.0), With(TWindowKind::Hann), "constant"},
                          {sine, above, "above Nyquist"},
                          {sine, inDc, "not found"}};
    for (const Case& c : cases)
        EXPECT_NE(Analyse(c.samples, 64.0, c.options).Error.find(c.error), std::string::npos) << c.error;
}

TEST(SpectrumCoherent, WholeOddAndPrimePeriods)
{
    const TCoherent c = CoherentPeriods(0.0, 0.0505, 1000.0);  // 50.5 periods
    EXPECT_EQ(c.OddPeriods, 49);
    EXPECT_EQ(c.PrimePeriods, 47);
    EXPECT_EQ(CoherentPeriods(0.0, 1.0, 0.0).OddPeriods, 0);
}

namespace {

// The open loop k / ((1 + s/p1)(1 + s/p2)(1 + s/p3)) at f, gain in dB and phase in degrees; p3 = 0
// leaves the third pole out.
std::complex<double> Loop(double k, double p1, double p2, double p3, double f)
{
    const std::complex<double> s(0.0, f);
    std::complex<double> h = k / ((1.0 + s / p1) * (1.0 + s / p2));
    if (p3 > 0.0)
        h /= 1.0 + s / p3;
    return h;
}

double Solve(const std::function<double(double)>& g, double a, double b)  // g falls through 0 in [a, b]
{
    for (int i = 0; i < 200; ++i) {
        const double m = std::sqrt(a * b);
        (g(m) > 0 ? a : b) = m;
    }
    return std::sqrt(a * b);
}

}  // namespace

TEST(SpectrumMargins, TwoAndThreePoleLoopsSampledTwentyPerDecade)
{
    struct Case {
        double k, p1, p2, p3;
    };
    for (const Case c : {Case{1000.0, 1e3, 1e7, 0.0}, Case{100.0, 1e3, 1e5, 3e5}}) {
        std::vector<double> f, gain, phase;
        for (int i = 0; i <= 20 * 9; ++i) {
            f.push_back(std::pow(10.0, i / 20.0));
            const std::complex<double> h = Loop(c.k, c.p1, c.p2, c.p3, f.back());
            gain.push_back(20 * std::log10(std::abs(h)));
            phase.push_back(std::arg(h) * 180 / kPi);
        }
        const TMargins m = AcMargins(f.data(), gain.data(), phase.data(), f.size());
        ASSERT_EQ(m.Error, "");
        const double fu = Solve([&](double x) { return std::abs(Loop(c.k, c.p1, c.p2, c.p3, x)) - 1.0; }, 1.0, 1e9);
        const double exactPm = 180.0 + std::arg(Loop(c.k, c.p1, c.p2, c.p3, fu)) * 180 / kPi;
        EXPECT_NEAR(m.DcGain, 20 * std::log10(c.k), 1e-3);
        EXPECT_NEAR(m.UnityGain / fu, 1.0, 1e-4);
        EXPECT_NEAR(m.PhaseMargin, exactPm, 0.01);
        const double f3 = Solve([&](double x) { return std::abs(Loop(c.k, c.p1, c.p2, c.p3, x)) - c.k / std::sqrt(2.0); }, 1.0, 1e9);
        EXPECT_NEAR(m.Bandwidth3dB / f3, 1.0, 1e-4);
        if (c.p3 == 0.0) {
            EXPECT_TRUE(std::isnan(m.GainMargin));  // two poles never reach -180 degrees
        } else {
            const auto lag = [&](double x) { return kPi - std::atan(x / c.p1) - std::atan(x / c.p2) - std::atan(x / c.p3); };
            const double f180 = Solve(lag, 1.0, 1e9);
            EXPECT_NEAR(m.GainMargin, -20 * std::log10(std::abs(Loop(c.k, c.p1, c.p2, c.p3, f180))), 0.01);
        }
    }
}

TEST(SpectrumRecord, AdaptiveRecordIsResampledAndItsInputChecked)
{
    const std::vector<double> t = AdaptiveGrid(41.0, 1000.0);
    std::vector<double> y(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        y[i] = std::sin(2 * kPi * 1000.0 * t[i]) + 1e-3 * std::sin(2 * kPi * 2000.0 * t[i]);
    TRecordOptions o;
    o.Spectrum.Window = TWindow{TWindowKind::Rectangular, 0.0};
    const TRecordResult r = AnalyseRecord(t.data(), y.data(), t.size(), 41e-3, -1.0, o);  // B:A, clamped to 0
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.From, 0.0);
    EXPECT_EQ(r.Spectrum.Points, SmoothLength(t.size() - 1));
    EXPECT_NEAR(r.Spectrum.Thd, -60.0, 0.01);
    EXPECT_LE(r.ResamplingFloor, -130.0);

    std::vector<double> nan = y;
    nan[t.size() / 2] = NAN;
    std::vector<double> back = t;
    std::swap(back[5], back[6]);
    struct Case {
        const std::vector<double>& x;
        const std::vector<double>& y;
        double from, to;
        const char* error;
    };
    const Case cases[] = {{t, nan, 0.0, 1.0, "NaN"},
                          {back, y, 0.0, 1.0, "not ascending"},
                          {t, y, 0.0, t[14], "fewer than 16"}};
    for (const Case& c : cases)
        EXPECT_NE(AnalyseRecord(c.x.data(), c.y.data(), c.x.size(), c.from, c.to, o).Error.find(c.error),
                  std::string::npos)
            << c.error;
}

TEST(SpectrumFft, LongRecordsSplitIntoShortFftsGiveTheDirectFft)
{
    for (const std::size_t n : {std::size_t{1} << 16, std::size_t{90000}, std::size_t{3 * 5 * 8192}}) {
        SCOPED_TRACE(n);
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<double> x(n);
        for (double& v : x)
            v = value(random);
        const std::vector<std::complex<double>> split = RealFft(x);
        ASSERT_EQ(split.size(), n / 2 + 1);
        // The direct sum at a few bins, the first and last among them.
        for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{777}, n / 3, n / 2}) {
            std::complex<double> sum = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                sum += x[i] * std::polar(1.0, -2 * kPi * static_cast<double>((i * k) % n) / static_cast<double>(n));
            EXPECT_LT(std::abs(split[k] - sum), 1e-9 * std::sqrt(static_cast<double>(n))) << k;
        }
    }
}

TEST(SpectrumMargins, FindsTheSweepsGainAndPhaseByName)
{
    const std::vector<std::string> names{"mag(V(in))", "db(V(x))", "mag(V(out))", "ph(V(out))", "ph(V(in))"};
    struct Case {
        const char* asked;
        bool found;
        const char* name;
        int gain;
        bool inDb;
        int phase;
    };
    const Case cases[] = {{"", false, "", -1, false, -1},  // db(V(x)) has no phase: no db(...) pair at all
                          {"V(out)", true, "V(out)", 2, false, 3},
                          {"V(in)", true, "V(in)", 0, false, 4},
                          {"V(x)", false, "V(x)", 1, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        TAcVectors ac;
        EXPECT_EQ(FindAcVectors(names, c.asked, ac), c.found);
        EXPECT_EQ(ac.Name, c.name);
        EXPECT_EQ(ac.Gain, c.gain);
        EXPECT_EQ(ac.Phase, c.phase);
        if (c.gain >= 0) {
            EXPECT_EQ(ac.GainInDb, c.inDb);
        }
    }
}
