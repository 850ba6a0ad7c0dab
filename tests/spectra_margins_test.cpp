// AC margins of a complex raw file made by ngspice at test time: the batch command and
// Tools|AC margins… choose the loop's output (not its flat input), meet the exact margins of a
// three-pole loop sampled 20 points a decade, agree with each other, and mark the Bode panels.
#include "app/batch.h"
#include "app/plot.h"
#include "batchrun.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "rawfiles.h"
#include "spectra/spectrumfeature.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

namespace {

constexpr double kGain = 100.0, kPoles[] = {1e3, 1e5, 3e5};

// An ideal gain of 100 and three buffered RC poles; the complex sweep of v(in) and v(out).
QByteArray LoopNetlist()
{
    QByteArray netlist = "* three-pole loop\nV1 in 0 AC 1\nE0 n0 0 in 0 100\n";
    for (int k = 0; k < 3; ++k) {
        const double c = 1.0 / (2.0 * std::numbers::pi * 1e3 * kPoles[k]);
        netlist += QStringLiteral("R%1 b%1 m%1 1k\nC%1 m%1 0 %2\nE%4 %3 0 m%1 0 1\n")
                       .arg(k)
                       .arg(c, 0, 'g', 17)
                       .arg(k == 2 ? QStringLiteral("out") : QStringLiteral("b%1").arg(k + 1))
                       .arg(k + 1)
                       .toUtf8();
    }
    netlist.replace("R0 b0", "R0 n0");
    netlist += ".control\nac dec 20 1 1e9\nwrite ac.raw v(in) v(out)\n.endc\n.end\n";
    return netlist;
}

std::complex<double> Loop(double f)
{
    std::complex<double> h = kGain;
    for (const double p : kPoles)
        h /= 1.0 + std::complex<double>(0.0, f / p);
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

TEST(SpectrumMargins, ComplexRawSweepOfAThreePoleLoop)
{
    if (QStringLiteral(ZINTRA_NGSPICE).isEmpty())
        GTEST_SKIP() << "ngspice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(RunNgspice(QDir(dir.path()), LoopNetlist()));
    const QString raw = dir.filePath("ac.raw");

    const double fu = Solve([](double f) { return std::abs(Loop(f)) - 1.0; }, 1.0, 1e9);
    const double f180 = Solve([](double f) {
        double lag = 0.0;
        for (const double p : kPoles)
            lag += std::atan(f / p);
        return std::numbers::pi - lag;
    }, 1.0, 1e9);
    const double exactPm = 180.0 + std::arg(Loop(fu)) * 180.0 / std::numbers::pi;
    const double exactGm = -20.0 * std::log10(std::abs(Loop(f180)));

    const BatchRun run = RunExport({"--margins", raw});
    ASSERT_EQ(run.code, 0) << run.out.constData() << run.err.constData();
    const QJsonObject m = FirstJsonLine(run).value("margins").toObject();
    EXPECT_EQ(m.value("vector").toString(), "v(out)");  // v(in) is flat at 0 dB: no margins
    EXPECT_NEAR(m.value("dcGain").toDouble(), 20.0 * std::log10(std::abs(Loop(1.0))), 1e-6);  // at the sweep's first point
    EXPECT_NEAR(m.value("unityGain").toDouble() / fu, 1.0, 1e-4);
    EXPECT_NEAR(m.value("phaseMargin").toDouble(), exactPm, 0.01);
    EXPECT_NEAR(m.value("phaseCrossover").toDouble() / f180, 1.0, 1e-4);
    EXPECT_NEAR(m.value("gainMargin").toDouble(), exactGm, 0.01);

    // The window: the same choice and numbers, and the marks on the gain and phase panels.
    std::unique_ptr<TForm1> form;
    QByteArray out, err;
    ASSERT_EQ(RunBatch({raw}, out, err, &form), 0) << err.constData();
    form->findChild<QAction*>(QStringLiteral("MenuItemAcMargins"))->trigger();
    TSpectrumFeature& feature = form->Spectrum();
    EXPECT_EQ(feature.MarginsVectorBox()->currentText(), "v(out)");
    const QString text = feature.MarginsText();
    EXPECT_TRUE(text.contains(QStringLiteral("Phase margin: %1°").arg(m.value("phaseMargin").toDouble(), 0, 'f', 2)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gain margin: %1 dB").arg(m.value("gainMargin").toDouble(), 0, 'f', 2)))
        << text.toStdString();
    ASSERT_EQ(feature.MarginMarks().size(), 2u);
    QSet<const TChart*> marked;
    for (const QPointer<TChartMarks>& marks : feature.MarginMarks()) {
        ASSERT_FALSE(marks.isNull());
        marked.insert(qobject_cast<const TChart*>(marks->parentWidget()));
        ASSERT_EQ(marks->Marks().size(), 3u);
        EXPECT_DOUBLE_EQ(marks->Marks()[1].X, m.value("unityGain").toDouble());
        EXPECT_DOUBLE_EQ(marks->Marks()[2].X, m.value("phaseCrossover").toDouble());
    }
    const int gain = static_cast<int>(form->YNames.indexOf("db(v(out))"));
    const int phase = static_cast<int>(form->YNames.indexOf("ph(v(out))"));
    ASSERT_GE(gain, 0);
    ASSERT_GE(phase, 0);
    EXPECT_EQ(marked, (QSet<const TChart*>{form->VectorSeries[gain]->ParentChart(), form->VectorSeries[phase]->ParentChart()}));

    // Choosing the flat input: its block has no margins, only dashes, and no marks of numbers.
    feature.MarginsVectorBox()->setCurrentText("v(in)");
    EXPECT_TRUE(feature.MarginsText().contains("Unity gain: —")) << feature.MarginsText().toStdString();
    // Closing the dialog takes the marks away.
    form->findChild<QDialog*>(QStringLiteral("MarginsDialog"))->reject();
    EXPECT_TRUE(feature.MarginMarks().empty());
}
