// zintra-export --spectrum and --margins: the engine's numbers, as JSON, and its messages.
#include "app/batch.h"
#include "batchrun.h"
#include "spectrum/margins.h"
#include "spectrum/spectrum.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Checks the spectrum and margin output of the export command against the engine called directly
// on the same samples. The samples are computed here, written to a CSV table by WriteTable and
// read back by the command, while AnalyseRecord or AcMargins gets the original arrays. Because the
// text form of each double reads back to the same value, the two results are compared for
// equality, with no tolerance. A few values known from the signal's formula are checked as well,
// so that the engine and the command cannot merely agree with each other.
constexpr double kPi = std::numbers::pi;

std::string Shortest(double v)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// A table of columns written in shortest round-trip form, so the loaded values are these.
QString WriteTable(const QTemporaryDir& dir, const QString& name, const std::string& header,
                   const std::vector<std::vector<double>>& columns)
{
    std::string text = header + "\n";
    // The row count comes from the first column, so there must be at least one column and the
    // others must be no shorter.
    for (std::size_t i = 0; i < columns[0].size(); ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            text += (c ? "," : "") + Shortest(columns[c][i]);
        text += "\n";
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    // An ASSERT can only be used in a function that returns void, so a failed open is recorded
    // here and the path is still returned. The file is flushed and closed when it goes out of
    // scope, before the caller runs the command.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// Null becomes NaN, which equals nothing, so a number printed as null fails a comparison instead
// of passing as 0. An absent key is undefined rather than null and comes back as 0.
double Number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isNull() ? std::nan("") : v.toDouble();
}

}  // namespace

TEST(BatchSpectrum, PrintsTheEnginesNumbersOfTheRecord)
{
    QTemporaryDir dir;
    std::vector<double> t, v, w;
    for (int i = 0; i <= 8000; ++i) {
        const double u = i / 8000.0;
        // Each time is shifted by at most 0.3 of the 2.5 us step, and neighbours by nearly the
        // same amount, so the times still rise while no regular grid fits them.
        t.push_back(0.02 * (u + 0.3 * std::sin(u * 331.0) / 8000.0));  // uneven steps
    }
    for (const double s : t) {
        // The second harmonic has 1/1000 of the fundamental's amplitude: 20 * log10(1e-3) = -60
        // dB, the THD and the harmonic level expected below.
        v.push_back(std::sin(2 * kPi * 1000 * s) + 1e-3 * std::sin(2 * kPi * 2000 * s));
        w.push_back(1.0);
    }
    const QString file = WriteTable(dir, "tone.csv", "time,v,flat", {t, v, w});
    const BatchRun run = RunExport({"--spectrum", "0:0.02", "--vector", "v", "--window", "kaiser,14", "--harmonics", "3", file});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonObject root = FirstJsonLine(run);
    EXPECT_TRUE(root.value("error").isNull());
    const QJsonObject s = root.value("spectrum").toObject();

    // The same choices as on the command line; an option that the command failed to pass on would
    // show up as a different number.
    spectrum::TRecordOptions o;
    o.Spectrum.Window = {spectrum::TWindowKind::Kaiser, 14.0};
    o.Spectrum.Harmonics = 3;
    const spectrum::TRecordResult r = spectrum::AnalyseRecord(t.data(), v.data(), t.size(), 0.0, 0.02, o);
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(s.value("vector").toString(), "v");
    EXPECT_EQ(s.value("window").toString(), "kaiser");
    EXPECT_EQ(Number(s, "points"), static_cast<double>(r.Spectrum.Points));
    const std::pair<const char*, double> same[] = {
        {"fundamental", r.Spectrum.Fundamental}, {"thd", r.Spectrum.Thd},   {"thdPercent", r.Spectrum.ThdPercent},
        {"snr", r.Spectrum.Snr},                 {"sinad", r.Spectrum.Sinad}, {"sfdr", r.Spectrum.Sfdr},
        {"enob", r.Spectrum.Enob},               {"noiseFloor", r.Spectrum.NoiseFloor},
        {"resamplingFloor", r.ResamplingFloor}};
    for (const auto& [key, value] : same)
        EXPECT_EQ(Number(s, key), value) << key;
    EXPECT_NEAR(Number(s, "thd"), -60.0, 0.01);
    EXPECT_EQ(s.value("folded").toBool(), false);
    const QJsonArray harmonics = s.value("harmonics").toArray();
    // --harmonics 3 names the highest order, not a number of entries: the list holds orders 2 and
    // 3, without the fundamental.
    ASSERT_EQ(harmonics.size(), 2);
    EXPECT_EQ(harmonics[0].toObject().value("order").toInt(), 2);
    EXPECT_NEAR(Number(harmonics[0].toObject(), "frequency"), 2000.0, 0.5);
    EXPECT_NEAR(Number(harmonics[0].toObject(), "level"), -60.0, 0.01);

    // Bad input: an "error", no numbers, exit 1.
    struct Case {
        QStringList arguments;
        const char* error;
    };
    // These arguments are well formed and fail only on the data: a column of ones, a range shorter
    // than one 2.5 us step, a frequency far above half of the roughly 400 kHz sample rate, and a
    // name that is not in the header.
    const Case cases[] = {{{"--spectrum", "0:0.01", "--vector", "flat", file}, "constant"},
                          {{"--spectrum", "0:1e-6", "--vector", "v", file}, "fewer than 16"},
                          {{"--spectrum", "0:0.01", "--vector", "v", "--fundamental", "1e9", file}, "above Nyquist"},
                          {{"--spectrum", "0:0.01", "--vector", "nope", file}, "no vector named 'nope'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const BatchRun bad = RunExport(c.arguments);
        EXPECT_EQ(bad.code, 1);
        const QJsonObject o = FirstJsonLine(bad);
        EXPECT_TRUE(o.value("spectrum").isNull());
        EXPECT_TRUE(o.value("error").toString().contains(c.error)) << bad.out.constData();
    }
    // Wrong arguments: the usage, exit 2.
    for (const QStringList& arguments : {QStringList{"--spectrum", "0:1", file}, QStringList{"--window", "hann", file},
                                         QStringList{"--spectrum", "0:1", "--vector", "v", "--window", "gauss", file},
                                         QStringList{"--margins", "--spectrum", "0:1", "--vector", "v", file},
                                         QStringList{"--margins", file, "out.svg"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(RunExport(arguments).code, 2);
    }
}

TEST(BatchMargins, ThreePoleLoopAndTheOpAmpExample)
{
    QTemporaryDir dir;
    std::vector<double> f, gain, phase;
    for (int i = 0; i <= 160; ++i) {
        // Twenty points per decade, from 1 Hz at i = 0 to 1e8 Hz at i = 160.
        f.push_back(std::pow(10.0, i / 20.0));
        const std::complex<double> s(0.0, f.back());
        // The poles are given in Hz and s is j times the frequency in Hz, so no factor of 2 pi is
        // needed. The numerator of 100 makes the low-frequency gain 40 dB.
        const std::complex<double> h = 100.0 / ((1.0 + s / 1e3) * (1.0 + s / 1e5) * (1.0 + s / 3e5));
        gain.push_back(20 * std::log10(std::abs(h)));
        phase.push_back(std::arg(h) * 180 / kPi);  // wrapped at -180: the engine unwraps it
    }
    const QString file = WriteTable(dir, "loop.csv", "frequency,db(V(out)),ph(V(out))", {f, gain, phase});
    const BatchRun run = RunExport({"--margins", file});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonObject root = FirstJsonLine(run);
    EXPECT_TRUE(root.value("error").isNull());
    const QJsonObject m = root.value("margins").toObject();
    const spectrum::TMargins e = spectrum::AcMargins(f.data(), gain.data(), phase.data(), f.size());
    EXPECT_EQ(m.value("vector").toString(), "V(out)");
    const std::pair<const char*, double> same[] = {{"dcGain", e.DcGain},           {"bandwidth3dB", e.Bandwidth3dB},
                                                   {"unityGain", e.UnityGain},     {"phaseMargin", e.PhaseMargin},
                                                   {"gainMargin", e.GainMargin}};
    for (const auto& [key, value] : same) {
        // The sweep must contain both crossings for these to be finite. The phase reaches -180
        // degrees at the root of p1*p2 + p1*p3 + p2*p3, about 174 kHz, well inside it.
        EXPECT_TRUE(std::isfinite(value)) << key;
        EXPECT_EQ(Number(m, key), value) << key;
    }

    // The example's 20 dB amplifier: its pole at 100 kHz, and no -180 degrees in the sweep.
    const BatchRun opamp = RunExport({"--margins", "--vector", "V(out)", QStringLiteral(ZINTRA_SOURCE_DIR "/examples/opamp_ac.csv")});
    ASSERT_EQ(opamp.code, 0) << opamp.out.constData();
    const QJsonObject a = FirstJsonLine(opamp).value("margins").toObject();
    EXPECT_NEAR(Number(a, "dcGain"), 20.0, 0.01);
    EXPECT_NEAR(Number(a, "bandwidth3dB") / 1e5, 1.0, 0.001);
    EXPECT_TRUE(a.value("gainMargin").isNull());

    // The table holds only V(out), whose two columns are found through the name inside db() and
    // ph(). Another name gives exit 1 and a null "margins".
    const BatchRun none = RunExport({"--margins", "--vector", "V(in)", file});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(FirstJsonLine(none).value("margins").isNull());
}
