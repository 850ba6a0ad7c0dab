// Spectra of transient records: uniform resampling with its error estimated, windows with their
// constants, and the converter metrics (THD, SNR, SINAD, SFDR, ENOB) after IEEE 1241 / 1057.
// The standard library and Eigen's FFT only, so the batch command, the window and the benchmarks
// compute the same numbers.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace spectrum {

enum class TWindowKind { Rectangular, Hann, BlackmanHarris4, FlatTop, Kaiser };

struct TWindow {
    TWindowKind Kind = TWindowKind::Hann;
    double Beta = 0.0;  // Kaiser only
};

// "rect", "hann", "blackman-harris", "flattop", "kaiser"; Parse takes those names (and "kaiser,B").
std::string WindowName(TWindowKind kind);
bool ParseWindow(const std::string& text, TWindow& window);

// The periodic (DFT-even) window of n points. The flat top is Heinzel's HFT95 (Heinzel, Ruediger,
// Schilling 2002): sidelobes below -95 dB, amplitude flat to 0.005 dB across a bin.
std::vector<double> MakeWindow(const TWindow& window, std::size_t n);

struct TWindowConstants {
    double CoherentGain = 0.0;    // mean of the window
    double Enbw = 0.0;            // equivalent noise bandwidth, bins
    double HighestSidelobe = 0.0; // dB below the main lobe's peak (negative)
    double ScallopLoss = 0.0;     // dB lost by a tone half a bin off (positive)
    int SignalHalfWidth = 0;      // bins each side of a tone's nearest bin counted as the tone
};
TWindowConstants WindowConstants(const TWindow& window, std::size_t n = 1024);

// The DFT bins 0 .. n/2 of n real samples. Long ones are split into sqrt(n)-sized FFTs run on the
// task pool (the four-step scheme), short ones are one FFT.
std::vector<std::complex<double>> RealFft(const std::vector<double>& samples);

// The smallest 2^a 3^b 5^c not below n.
std::size_t SmoothLength(std::size_t n);

struct TResampled {
    std::vector<double> Y;       // Y[k] at from + k * (to - from) / N, k < N: one period of the record
    double ErrorRms = 0.0;       // a-posteriori estimate of the resampling error's RMS
};

// Resamples the ascending samples (x, y) onto n uniform points over [from, to). Cubic Hermite with
// three-point slopes, or linear. The error estimate is the RMS difference to a Hermite with
// four-point (third-order) slopes, which is far closer to the truth than either, so the
// difference is the error of the rule used. Runs on the task pool.
TResampled Resample(const double* x, const double* y, std::size_t count, double from, double to, std::size_t n,
                    bool linear);

struct THarmonic {
    int Order = 0;
    double Frequency = 0.0;  // where it lies after folding
    double Level = 0.0;      // dBc
    bool Folded = false;
};

struct TSpectrumOptions {
    TWindow Window;
    double Fundamental = 0.0;  // 0: the largest component
    int Harmonics = 6;         // counting the fundamental
    bool Fold = true;          // harmonics beyond Nyquist fold back; else they are left out
};

struct TSpectrumResult {
    std::string Error;  // empty when the numbers below hold
    double SampleRate = 0.0;
    std::size_t Points = 0;
    std::vector<double> Frequency;  // per bin, 0 .. Nyquist
    std::vector<double> LevelDb;    // per bin, dB of the amplitude-corrected tone power (A^2/2)
    double Fundamental = 0.0;       // Hz
    double FundamentalPower = 0.0;  // A^2/2
    double Thd = 0.0, ThdPercent = 0.0, Snr = 0.0, Sinad = 0.0, Sfdr = 0.0, Enob = 0.0;
    double NoiseFloor = 0.0;        // dBc per bin
    double SpurFrequency = 0.0;     // the largest component other than DC and the fundamental
    int SignalBins = 0;             // bins counted as the fundamental
    int DcBins = 0;
    int HarmonicBins = 0;           // bins counted as each harmonic
    bool Folded = false;            // a harmonic was folded back
    std::vector<THarmonic> HarmonicList;
};

// The spectrum and metrics of n uniform samples at the given rate.
TSpectrumResult Analyse(const std::vector<double>& samples, double sampleRate, const TSpectrumOptions& options);

// The error power per bin relative to the fundamental, dBc, on the scale of NoiseFloor.
double FloorDbc(double errorRms, std::size_t points, double fundamentalPower);

// ENOB from SINAD with the exact constants of a full-scale sine's quantisation noise.
double EnobFromSinad(double sinadDb);

// A record of whole periods: the largest odd count and the largest prime count of periods of
// fundamental within [from, to], 0 when none fits.
struct TCoherent {
    int OddPeriods = 0;
    int PrimePeriods = 0;
};
TCoherent CoherentPeriods(double from, double to, double fundamental);

// A record of an adaptive-step vector: the samples with X in [from, to] (clamped to the vector's
// range) resampled onto Points uniform points (0: the smallest 2^a 3^b 5^c not below the samples
// in the window), then analysed. Every check of the input is made here, so the batch command and
// the window report the same messages.
struct TRecordOptions {
    TSpectrumOptions Spectrum;
    std::size_t Points = 0;
    bool Linear = false;
};

struct TRecordResult {
    std::string Error;
    double From = 0.0, To = 0.0;
    TSpectrumResult Spectrum;
    double ResamplingFloor = 0.0;  // dBc per bin, on the scale of the noise floor
};

TRecordResult AnalyseRecord(const double* x, const double* y, std::size_t count, double from, double to,
                            const TRecordOptions& options);

}  // namespace spectrum
