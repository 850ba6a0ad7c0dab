/*
 * Turns a record of unevenly spaced samples into a spectrum with its distortion and noise figures.
 * AnalyseRecord checks and clips the record, Resample puts it on an even grid whose length comes
 * from SmoothLength, and Analyse windows it, transforms it with RealFft and gives each bin one
 * role before adding up powers. CoherentPeriods stands apart: from a fundamental already known it
 * counts the whole periods a record can be cut to. Failures come back as text in Error. Long loops
 * run in chunks on the task pool, and each chunk writes only its own part of the output.
 */
#include "spectrum/spectrum.h"

#include "tasks/taskpool.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace spectrum {

namespace {

constexpr double kPi = std::numbers::pi;

// Cosine-sum windows: w = sum_k (-1)^k a_k cos(2 pi k n / N).
const std::vector<double>& CosineTerms(TWindowKind kind)
{
    static const std::vector<double> rect{1.0};
    static const std::vector<double> hann{0.5, 0.5};
    static const std::vector<double> bh4{0.35875, 0.48829, 0.14128, 0.01168};
    // The terms need no scaling to a peak of 1, because Analyse divides by the window's own sum.
    static const std::vector<double> hft95{1.0, 1.9383379, 1.3045202, 0.4028270, 0.0350665};
    switch (kind) {
    case TWindowKind::Hann: return hann;
    case TWindowKind::BlackmanHarris4: return bh4;
    case TWindowKind::FlatTop: return hft95;
    // Kaiser has no cosine terms; MakeWindow and WindowConstants branch off for it before they ask
    // for any.
    default: return rect;
    }
}

double Db10(double ratio) { return 10.0 * std::log10(ratio); }

// body(begin, end) over [0, n) in chunks on the task pool; small ranges on this thread.
template <class Body>
void ForChunks(std::size_t n, const Body& body)
{
    constexpr std::size_t grain = 1 << 15;
    // 100000 items give 4 chunks of 25000. The end of one chunk is computed by the same formula as
    // the start of the next, so no item is missed or done twice.
    const int chunks = static_cast<int>(std::min<std::size_t>((n + grain - 1) / grain, 256));
    if (chunks <= 1) {
        body(std::size_t{0}, n);
        return;
    }
    Tasks::ParallelFor(chunks, [&](int c) {
        body(n * static_cast<std::size_t>(c) / static_cast<std::size_t>(chunks),
             n * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(chunks));
    });
}

}  // namespace

// ParseWindow compares its input with these names, so changing one changes what it accepts.
std::string WindowName(TWindowKind kind)
{
    switch (kind) {
    case TWindowKind::Rectangular: return "rect";
    case TWindowKind::Hann: return "hann";
    case TWindowKind::BlackmanHarris4: return "blackman-harris";
    case TWindowKind::FlatTop: return "flattop";
    case TWindowKind::Kaiser: return "kaiser";
    }
    return "hann";
}

bool ParseWindow(const std::string& text, TWindow& window)
{
    const std::size_t comma = text.find(',');
    const std::string name = text.substr(0, comma);
    static const TWindowKind kinds[] = {TWindowKind::Rectangular, TWindowKind::Hann, TWindowKind::BlackmanHarris4,
                                        TWindowKind::FlatTop, TWindowKind::Kaiser};
    for (const TWindowKind kind : kinds) {
        if (name != WindowName(kind))
            continue;
        // Written before the rest of the text is checked: after a false return the caller's window
        // may already hold the new kind.
        window = TWindow{kind, 0.0};
        // Only Kaiser takes a parameter; "hann,3" is refused.
        if (kind != TWindowKind::Kaiser)
            return comma == std::string::npos;
        if (comma == std::string::npos)
            return false;
        try {
            std::size_t used = 0;
            const std::string beta = text.substr(comma + 1);
            window.Beta = std::stod(beta, &used);
            // The length test refuses trailing text, as in "8x". std::stod throws when there is no
            // number or it is out of range, which the catch turns into false.
            return used == beta.size() && std::isfinite(window.Beta) && window.Beta >= 0.0 && window.Beta <= 100.0;
        } catch (...) {
            return false;
        }
    }
    return false;
}

std::vector<double> MakeWindow(const TWindow& window, std::size_t n)
{
    std::vector<double> w(n);
    if (window.Kind == TWindowKind::Kaiser) {
        const double norm = std::cyl_bessel_i(0.0, window.Beta);
        ForChunks(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                // Dividing by n and not n - 1 makes the window periodic: for n = 4, r runs -1,
                // -0.5, 0, 0.5 and the closing 1 is left to the next period.
                const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n) - 1.0;
                // The max keeps rounding from handing a negative number to sqrt; dividing by norm
                // makes the value 1 where r is 0.
                w[i] = std::cyl_bessel_i(0.0, window.Beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
            }
        });
        return w;
    }
    const std::vector<double>& a = CosineTerms(window.Kind);
    ForChunks(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double z = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
            double sum = 0.0;
            // The signs alternate from term to term: a Hann window of 4 points is 0 at i = 0,
            // where 0.5 - 0.5 cancels, and 1 at i = 2.
            for (std::size_t k = 0; k < a.size(); ++k)
                sum += (k % 2 ? -a[k] : a[k]) * std::cos(static_cast<double>(k) * z);
            w[i] = sum;
        }
    });
    return w;
}

TWindowConstants WindowConstants(const TWindow& window, std::size_t n)
{
    const std::vector<double> w = MakeWindow(window, n);
    double sum = 0.0, squares = 0.0;
    std::complex<double> half = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += w[i];
        squares += w[i] * w[i];
        // The window's transform half a bin off centre, which is what a tone midway between two
        // bins reads. For a long rectangular window this gives a scallop loss of about 3.92 dB.
        half += w[i] * std::polar(1.0, -kPi * static_cast<double>(i) / static_cast<double>(n));
    }
    TWindowConstants c;
    c.CoherentGain = sum / static_cast<double>(n);
    // The noise bandwidth in bins: 1 for the rectangular window, and 1.5 for Hann, from 0.375 /
    // 0.5².
    c.Enbw = static_cast<double>(n) * squares / (sum * sum);
    c.ScallopLoss = -20.0 * std::log10(std::abs(half) / sum);
    // The sidelobes on a grid of 1/16 bin: the main lobe ends at the first minimum below half its
    // height (a flat top ripples before that).
    constexpr std::size_t pad = 16;
    // Zeros after the window sample its transform 16 times per bin, fine enough to see the
    // sidelobes between bins.
    std::vector<double> padded(n * pad, 0.0);
    std::copy(w.begin(), w.end(), padded.begin());
    Eigen::FFT<double> fft;
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<std::complex<double>> spectrum;
    fft.fwd(spectrum, padded);
    std::size_t k = 1;
    while (k + 1 < spectrum.size() && std::abs(spectrum[k]) > 0.5 * sum)
        ++k;
    // From half height down to the first minimum, the end of the main lobe. The search for the
    // highest sidelobe goes on from this k.
    while (k + 1 < spectrum.size() && std::abs(spectrum[k + 1]) < std::abs(spectrum[k]))
        ++k;
    double highest = 0.0;
    for (; k < spectrum.size(); ++k)
        highest = std::max(highest, std::abs(spectrum[k]));
    c.HighestSidelobe = 20.0 * std::log10(highest / sum);
    // How many bins a tone reaches on each side. Kaiser with Beta 8.6 gives sqrt(1 + 7.49) = 2.91,
    // rounded up to 3; a cosine sum reaches as many bins as it has terms, so Hann gives 2.
    if (window.Kind == TWindowKind::Kaiser)
        c.SignalHalfWidth = static_cast<int>(std::ceil(std::sqrt(1.0 + window.Beta * window.Beta / (kPi * kPi))));
    else if (window.Kind == TWindowKind::Rectangular)
        c.SignalHalfWidth = 0;  // a coherent tone is one bin; leakage of one that is not is error
    else
        c.SignalHalfWidth = static_cast<int>(CosineTerms(window.Kind).size());
    return c;
}

std::vector<std::complex<double>> RealFft(const std::vector<double>& samples)
{
    const std::size_t n = samples.size();
    std::size_t p = 1;  // the largest divisor not above sqrt(n)
    // For n = 100000 this ends with p = 250 and q = 400; for a prime n it stays 1.
    for (std::size_t d = 1; d * d <= n; ++d)
        if (n % d == 0)
            p = d;
    // A short input, or a length without a balanced split, goes through one plain FFT; both paths
    // return n / 2 + 1 bins.
    if (n < (1u << 16) || p < 64) {
        Eigen::FFT<double> fft;
        fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
        std::vector<std::complex<double>> out;
        fft.fwd(out, samples);
        out.resize(n / 2 + 1);
        return out;
    }
    // n = p q, sample n1 q + n2, bin k1 + p k2: q FFTs of length p over n1, the twiddle
    // e^(-2 pi i n2 k1 / n), then p FFTs of length q over n2.
    const std::size_t q = n / p;
    std::vector<std::complex<double>> a(n);  // a[n2 * p + k1]
    const int chunks = static_cast<int>(std::min<std::size_t>(64, p));
    Tasks::ParallelFor(chunks, [&](int c) {
        // The FFT object keeps plans and work data between calls, so each chunk has one of its
        // own.
        Eigen::FFT<double> fft;
        std::vector<std::complex<double>> in(p), out(p);
        for (std::size_t n2 = q * static_cast<std::size_t>(c) / static_cast<std::size_t>(chunks);
             n2 < q * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(chunks); ++n2) {
            for (std::size_t n1 = 0; n1 < p; ++n1)
                in[n1] = samples[n1 * q + n2];
            fft.fwd(out, in);
            for (std::size_t k1 = 0; k1 < p; ++k1)
                a[n2 * p + k1] = out[k1] * std::polar(1.0, -2.0 * kPi * static_cast<double>((n2 * k1) % n) /
                                                              static_cast<double>(n));
        }
    });
    // The samples are real, so the bins above n / 2 mirror those below as conjugates and are not
    // stored.
    const std::size_t bins = n / 2 + 1;
    std::vector<std::complex<double>> result(bins);
    // Each transform here gathers one k1 from all q rows of a, so the first pass must be complete
    // before this one starts.
    Tasks::ParallelFor(chunks, [&](int c) {
        Eigen::FFT<double> fft;
        std::vector<std::complex<double>> in(q), out(q);
        for (std::size_t k1 = p * static_cast<std::size_t>(c) / static_cast<std::size_t>(chunks);
             k1 < p * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(chunks); ++k1) {
            for (std::size_t n2 = 0; n2 < q; ++n2)
                in[n2] = a[n2 * p + k1];
            fft.fwd(out, in);
            for (std::size_t k2 = 0; k2 < q && k1 + p * k2 < bins; ++k2)
                result[k1 + p * k2] = out[k2];
        }
    });
    return result;
}

std::size_t SmoothLength(std::size_t n)
{
    // Goes up to the next length with no prime factor but 2, 3 and 5, which the FFT handles fast:
    // 1001 becomes 1024. It never goes below n.
    for (std::size_t m = std::max<std::size_t>(n, 1);; ++m) {
        std::size_t r = m;
        for (const std::size_t p : {2u, 3u, 5u})
            while (r % p == 0)
                r /= p;
        if (r == 1)
            return m;
    }
}

namespace {

// The derivative at node i of the polynomial through nodes lo .. hi (inclusive).
double LagrangeSlope(const double* x, const double* y, std::size_t i, std::size_t lo, std::size_t hi)
{
    double d = 0.0;
    double self = 0.0;
    for (std::size_t j = lo; j <= hi; ++j) {
        if (j == i)
            continue;
        // The slope of node i's own basis polynomial is the sum of these terms; the other nodes'
        // slopes are built in l. For nodes (0, 0) and (1, 2) at i = 0 they are -1 and 1, which
        // gives 2. Equal x values would divide by zero, so x must ascend strictly.
        self += 1.0 / (x[i] - x[j]);
        double l = 1.0 / (x[j] - x[i]);
        for (std::size_t m = lo; m <= hi; ++m)
            if (m != i && m != j)
                l *= (x[i] - x[m]) / (x[j] - x[m]);
        d += y[j] * l;
    }
    return d + y[i] * self;
}

double Slope(const double* x, const double* y, std::size_t count, std::size_t i, std::size_t points)
{
    if (count < 2)
        return 0.0;
    const std::size_t span = std::min(points, count) - 1;
    // Centred on i where there is room, else shifted inwards: with 10 samples and 5 points, node 9
    // uses nodes 5 to 9 and node 1 uses 0 to 4.
    std::size_t lo = i >= span / 2 ? i - span / 2 : 0;
    if (lo + span >= count)
        lo = count - 1 - span;
    return LagrangeSlope(x, y, i, lo, lo + span);
}

double Hermite(double t, double x0, double x1, double y0, double y1, double d0, double d1)
{
    // The slopes are per unit of x and s runs from 0 to 1, hence the factor h on d0 and d1.
    const double h = x1 - x0;
    const double s = (t - x0) / h;
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * y0 + (s3 - 2 * s2 + s) * h * d0 + (-2 * s3 + 3 * s2) * y1 + (s3 - s2) * h * d1;
}

}  // namespace

TResampled Resample(const double* x, const double* y, std::size_t count, double from, double to, std::size_t n,
                    bool linear)
{
    TResampled out;
    out.Y.resize(n);
    if (count == 0 || n == 0)
        return out;
    // The grid stops one step short of to. A record of whole periods then joins its own start
    // without counting the end point twice.
    const double step = (to - from) / static_cast<double>(n);
    const int chunks = static_cast<int>(std::min<std::size_t>(n, 256));
    std::vector<double> squares(static_cast<std::size_t>(chunks), 0.0);
    Tasks::ParallelFor(chunks, [&](int c) {
        const std::size_t begin = n * static_cast<std::size_t>(c) / static_cast<std::size_t>(chunks);
        const std::size_t end = n * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(chunks);
        std::size_t i = static_cast<std::size_t>(
            std::upper_bound(x, x + count, from + static_cast<double>(begin) * step) - x);
        i = i == 0 ? 0 : std::min(i - 1, count >= 2 ? count - 2 : 0);  // an interval [i, i + 1] of the samples
        // Slopes of the interval [i, i + 1], refreshed when the interval moves.
        std::size_t cached = count;
        double d0 = 0, d1 = 0, e0 = 0, e1 = 0;
        double sum = 0.0;
        for (std::size_t k = begin; k < end; ++k) {
            const double t = from + static_cast<double>(k) * step;
            // Stops at the last interval, so i + 1 is always a valid sample.
            while (i + 2 < count && x[i + 1] <= t)
                ++i;
            if (count == 1) {
                out.Y[k] = y[0];
                continue;
            }
            if (cached != i) {
                // Moving on by one interval, its left node's slopes are the last right node's.
                if (cached + 1 == i) {
                    d0 = d1;
                    e0 = e1;
                } else {
                    d0 = Slope(x, y, count, i, 3);
                    e0 = Slope(x, y, count, i, 5);
                }
                d1 = Slope(x, y, count, i + 1, 3);
                e1 = Slope(x, y, count, i + 1, 5);
                cached = i;
            }
            // The same interval with slopes from five nodes in place of three. Its distance from
            // the value used serves as the estimate of the resampling error.
            const double better = Hermite(t, x[i], x[i + 1], y[i], y[i + 1], e0, e1);
            double value;
            if (linear) {
                const double s = (t - x[i]) / (x[i + 1] - x[i]);
                value = y[i] + s * (y[i + 1] - y[i]);
            } else {
                value = Hermite(t, x[i], x[i + 1], y[i], y[i + 1], d0, d1);
            }
            out.Y[k] = value;
            sum += (value - better) * (value - better);
        }
        // One slot per chunk, added in chunk order afterwards, so the total does not depend on
        // which thread finishes first.
        squares[static_cast<std::size_t>(c)] = sum;
    });
    double total = 0.0;
    for (const double s : squares)
        total += s;
    out.ErrorRms = std::sqrt(total / static_cast<double>(n));
    return out;
}

double EnobFromSinad(double sinadDb)
{
    // The known 1.76 dB and 6.02 dB per bit: a SINAD of 74 dB gives 12.0 bits.
    return (sinadDb - 20.0 * std::log10(std::sqrt(1.5))) / (20.0 * std::log10(2.0));
}

double FloorDbc(double errorRms, std::size_t points, double fundamentalPower)
{
    // Spreads the error power evenly over points / 2 bins. An error of 1e-6 over 1024 points
    // against a power of 0.5 gives -144.1 dBc; no error at all gives minus infinity.
    return Db10(errorRms * errorRms / (static_cast<double>(points) / 2.0) / fundamentalPower);
}

TSpectrumResult Analyse(const std::vector<double>& samples, double sampleRate, const TSpectrumOptions& options)
{
    TSpectrumResult r;
    const std::size_t n = samples.size();
    r.SampleRate = sampleRate;
    r.Points = n;
    if (n < 16) {
        r.Error = "the window holds fewer than 16 points";
        return r;
    }
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
        r.Error = "X is not ascending";
        return r;
    }
    double mean = 0.0;
    for (const double v : samples) {
        if (!std::isfinite(v)) {
            r.Error = "the vector has NaN or infinity in the window";
            return r;
        }
        mean += v;
    }
    mean /= static_cast<double>(n);
    double variance = 0.0;
    for (const double v : samples)
        variance += (v - mean) * (v - mean);
    variance /= static_cast<double>(n);
    // Relative to the mean, so that rounding left over from a large offset is not taken for a
    // signal: on an offset of 1 the rms must exceed 1e-12.
    if (!(variance > 1e-24 * mean * mean) || variance == 0.0) {
        r.Error = "the signal is constant";
        return r;
    }
    const double nyquist = sampleRate / 2.0;
    // 0 stands for a fundamental to be searched for, and passes here.
    if (options.Fundamental < 0.0 || options.Fundamental >= nyquist) {
        r.Error = "the fundamental is above Nyquist";
        return r;
    }

    const TWindowConstants constants = WindowConstants(options.Window);
    const std::vector<double> w = MakeWindow(options.Window, n);
    std::vector<double> windowed(n);
    double wsum = 0.0, wsquares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        windowed[i] = samples[i] * w[i];
        wsum += w[i];
        wsquares += w[i] * w[i];
    }
    // Computed from the window at its real length n; of the constants above only the half width is
    // used.
    const double enbw = static_cast<double>(n) * wsquares / (wsum * wsum);
    const std::vector<std::complex<double>> x = RealFft(windowed);
    const std::size_t bins = n / 2 + 1;
    const double df = sampleRate / static_cast<double>(n);
    std::vector<double> power(bins);  // tone power A^2/2 a bin would read, coherent gain corrected
    r.Frequency.resize(bins);
    r.LevelDb.resize(bins);
    ForChunks(bins, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            // DC, and Nyquist when n is even, have no mirror bin; the power of the others is
            // doubled to take in theirs.
            const bool edge = k == 0 || (n % 2 == 0 && k == n / 2);
            // A tone of amplitude 1 centred on a bin has |x| = wsum / 2, which gives 0.5 here and
            // 0 dB as its level below.
            power[k] = std::norm(x[k]) * (edge ? 1.0 : 2.0) / (wsum * wsum);
            r.Frequency[k] = static_cast<double>(k) * df;
            const double amplitude = std::sqrt(edge ? power[k] : 2.0 * power[k]);
            // An empty bin gets a finite level in place of minus infinity.
            r.LevelDb[k] = amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -400.0;
        }
    });

    const int half = constants.SignalHalfWidth;
    enum : unsigned char { kNoise, kDc, kFund, kHarm };
    std::vector<unsigned char> role(bins, kNoise);
    // Bin 0 and the window's half width above it: bins 0 to 2 for Hann.
    r.DcBins = std::min<int>(half + 1, static_cast<int>(bins));
    for (int k = 0; k < r.DcBins; ++k)
        role[static_cast<std::size_t>(k)] = kDc;

    // The fundamental's nearest bin: the largest bin near the typed frequency, or in the whole
    // spectrum but DC.
    std::size_t lo = static_cast<std::size_t>(r.DcBins), hi = bins - 1;
    if (options.Fundamental > 0.0) {
        const double at = options.Fundamental / df;
        if (at < static_cast<double>(r.DcBins)) {
            r.Error = "the fundamental is not found: it lies in the DC bins";
            return r;
        }
        // At least one bin to each side is searched, even for the rectangular window with its half
        // width of 0, but never down into the DC bins.
        lo = static_cast<std::size_t>(std::max<double>(static_cast<double>(r.DcBins), std::round(at) - std::max(half, 1)));
        hi = std::min<std::size_t>(bins - 1, static_cast<std::size_t>(std::round(at)) + static_cast<std::size_t>(std::max(half, 1)));
    }
    // Happens when the DC bins take the whole spectrum: Kaiser with Beta 100 has a half width of
    // 32, while 16 points give only 9 bins.
    if (lo > hi) {
        r.Error = "the fundamental is not found";
        return r;
    }
    std::size_t k0 = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (power[k] > power[k0])
            k0 = k;
    if (!(power[k0] > 0.0)) {
        r.Error = "the fundamental is not found";
        return r;
    }
    if (options.Fundamental > 0.0) {
        // A typed frequency is kept as it is, and the harmonics are placed from it; the search
        // above only chose the bins to sum.
        r.Fundamental = options.Fundamental;
    } else {
        // Between bins: the ratio of the two largest bins for the rectangular window (exact for
        // one tone), a Gaussian fit of the three around the peak for the others.
        double delta = 0.0;
        if (k0 > 0 && k0 + 1 < bins) {
            const double a = power[k0 - 1], b = power[k0], c = power[k0 + 1];
            if (options.Window.Kind == TWindowKind::Rectangular) {
                const double side = std::sqrt(std::max(a, c)), peak = std::sqrt(b);
                // A tone at 10.25 bins reads in the ratio 1/0.25 to 1/0.75 on bins 10 and 11, so
                // side / (side + peak) gives 0.25 back. The sign points to the larger neighbour.
                delta = (c >= a ? 1.0 : -1.0) * side / (side + peak);
            } else if (a > 0.0 && c > 0.0) {
                const double la = std::log(a), lb = std::log(b), lc = std::log(c);
                // Negative at a true peak; otherwise the fit has no maximum and delta stays 0.
                const double denominator = la - 2.0 * lb + lc;
                if (denominator < 0.0)
                    delta = 0.5 * (la - lc) / denominator;
            }
        }
        r.Fundamental = (static_cast<double>(k0) + std::clamp(delta, -0.5, 0.5)) * df;
    }

    // Bins of one component: its nearest bin +- the window's half width, those not taken yet.
    auto take = [&](std::size_t centre, unsigned char what) {
        double sum = 0.0;
        const std::size_t from = centre >= static_cast<std::size_t>(half) ? centre - static_cast<std::size_t>(half) : 0;
        const std::size_t to = std::min(bins - 1, centre + static_cast<std::size_t>(half));
        for (std::size_t k = from; k <= to; ++k) {
            // The first component to claim a bin keeps it. The order is DC, fundamental, then
            // harmonics upwards, so no power is counted twice.
            if (role[k] != kNoise)
                continue;
            role[k] = what;
            sum += power[k];
        }
        // The window spreads a tone's power over several bins, which add up to enbw times its
        // power.
        return sum / enbw;
    };
    r.FundamentalPower = take(k0, kFund);
    r.SignalBins = 2 * half + 1;
    r.HarmonicBins = 2 * half + 1;
    double harmonics = 0.0;
    for (int order = 2; order <= options.Harmonics; ++order) {
        double f = std::fmod(order * r.Fundamental, sampleRate);
        // At 1000 Hz sampling and a fundamental of 300 Hz, order 2 at 600 folds to 400. Order 4 at
        // 1200 lands on 200, below Nyquist, which is why the second test is needed.
        const bool folded = f > nyquist || order * r.Fundamental >= sampleRate;
        // A harmonic skipped here claims no bins, so power it has folded back stays in the noise.
        if (folded && !options.Fold)
            continue;
        if (f > nyquist)
            f = sampleRate - f;
        r.Folded = r.Folded || folded;
        // With an odd n the rounding can step past the last bin: 17 points put Nyquist at 8.5,
        // which rounds to 9, while the last bin is 8.
        const std::size_t centre = std::min(bins - 1, static_cast<std::size_t>(std::llround(f / df)));
        const double p = take(centre, kHarm);
        harmonics += p;
        // A harmonic whose bins were all taken before has a power of 0 and a level of minus
        // infinity.
        r.HarmonicList.push_back({order, f, Db10(p / r.FundamentalPower), folded});
    }
    double noise = 0.0;
    std::size_t noiseBins = 0;
    double spur = 0.0;
    for (std::size_t k = 0; k < bins; ++k) {
        if (role[k] == kNoise) {
            noise += power[k];
            ++noiseBins;
        }
        // The largest single bin outside DC and the fundamental; harmonics compete for it too.
        if ((role[k] == kNoise || role[k] == kHarm) && power[k] > spur) {
            spur = power[k];
            r.SpurFrequency = r.Frequency[k];
        }
    }
    // The same correction take() applies to tones, so the ratios below compare like with like.
    noise /= enbw;
    const double p1 = r.FundamentalPower;
    r.Thd = Db10(harmonics / p1);
    r.ThdPercent = 100.0 * std::sqrt(harmonics / p1);
    r.Snr = Db10(p1 / noise);
    r.Sinad = Db10(p1 / (noise + harmonics));
    r.Sfdr = Db10(p1 / spur);
    r.Enob = EnobFromSinad(r.Sinad);
    r.NoiseFloor = noiseBins > 0 ? Db10(noise / static_cast<double>(noiseBins) / p1) : -INFINITY;
    return r;
}

TCoherent CoherentPeriods(double from, double to, double fundamental)
{
    TCoherent c;
    // Written as negations so that NaN is turned away too; both counts then keep their defaults.
    if (!(fundamental > 0.0) || !(to > from))
        return c;
    // The small factor saves a whole count that rounding left just short: 9.9999999999995 periods
    // count as 10.
    const double periods = std::floor((to - from) * fundamental * (1.0 + 1e-12));
    // The upper limit keeps the count within int and the trial division below short.
    if (periods < 1.0 || periods > 1e9)
        return c;
    int m = static_cast<int>(periods);
    // Ten periods give 9 here, and 7 from the search for a prime below.
    c.OddPeriods = m % 2 ? m : m - 1;
    auto prime = [](int p) {
        if (p < 2)
            return false;
        for (int d = 2; d * d <= p; ++d)
            if (p % d == 0)
                return false;
        return true;
    };
    while (m >= 2 && !prime(m))
        --m;
    c.PrimePeriods = m >= 2 ? m : 0;
    return c;
}

TRecordResult AnalyseRecord(const double* x, const double* y, std::size_t count, double from, double to,
                            const TRecordOptions& options)
{
    TRecordResult r;
    if (from > to)
        std::swap(from, to);
    // The binary searches and the divisions by sample spacing further on both need strictly rising
    // x; a NaN fails the test as well.
    for (std::size_t i = 1; i < count; ++i) {
        if (!(x[i] > x[i - 1])) {
            r.Error = "X is not ascending";
            return r;
        }
    }
    if (count > 0) {
        // Clipped to the data, so that nothing is extrapolated; the caller reads the ends really
        // used from From and To.
        from = std::max(from, x[0]);
        to = std::min(to, x[count - 1]);
    }
    r.From = from;
    r.To = to;
    const std::size_t first = static_cast<std::size_t>(std::lower_bound(x, x + count, from) - x);
    // Samples lying exactly on either end count as inside.
    const std::size_t last = static_cast<std::size_t>(std::upper_bound(x, x + count, to) - x);
    const std::size_t inside = last > first ? last - first : 0;
    if (count == 0 || !(to > from) || inside < 16) {
        r.Error = "the window holds fewer than 16 points";
        return r;
    }
    for (std::size_t i = first; i < last; ++i) {
        if (!std::isfinite(y[i])) {
            r.Error = "the vector has NaN or infinity in the window";
            return r;
        }
    }
    // The samples one step beyond each end shape the slopes at the window's edges.
    const std::size_t lo = first > 0 ? first - 1 : 0;
    // hi is one past the end, so this takes in at most one sample beyond the record, as lo does in
    // front. They are checked for NaN too, since they enter the slopes.
    const std::size_t hi = std::min(count, last + 1);
    for (std::size_t i = lo; i < hi; ++i) {
        if (!std::isfinite(y[i])) {
            r.Error = "the vector has NaN or infinity in the window";
            return r;
        }
    }
    // A requested count is rounded up to a smooth length as well: 1001 points become 1024.
    const std::size_t n = SmoothLength(options.Points > 0 ? options.Points : inside);
    const TResampled resampled = Resample(x + lo, y + lo, hi - lo, from, to, n, options.Linear);
    r.Spectrum = Analyse(resampled.Y, static_cast<double>(n) / (to - from), options.Spectrum);
    r.Error = r.Spectrum.Error;
    // Only a successful analysis has a fundamental power to refer the floor to.
    if (r.Error.empty())
        r.ResamplingFloor = FloorDbc(resampled.ErrorRms, n, r.Spectrum.FundamentalPower);
    return r;
}

}  // namespace spectrum
