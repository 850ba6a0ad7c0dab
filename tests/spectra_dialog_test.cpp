// Tools|Spectrum…: the dialog's block states the batch command's numbers, over A … B or the view.
#include "app/batch.h"
#include "app/plot.h"
#include "batchrun.h"
#include "cursors/cursorsfeature.h"
#include "cursors/cursortool.h"
#include "spectra/spectrumfeature.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// A tone of 1 kHz with HD2 at -60 dBc and a flat line, 20 periods on uneven steps.
QString WriteTone(const QTemporaryDir& dir)
{
    std::string text = "time,v,flat\n";
    char buffer[32];
    // to_chars without a precision writes the shortest text that reads back as the same double, so
    // the file loses no digits. It adds no terminator, hence the string is built from the start
    // and end pointers.
    auto shortest = [&](double v) { return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr); };
    for (int i = 0; i <= 8000; ++i) {
        const double u = i / 8000.0;
        // The sine shifts a sample by at most 0.3 of the nominal 2.5 µs step, so time still
        // increases throughout. The last sample is pinned to 0.02 so that the record ends exactly
        // on 20 periods.
        const double t = i == 8000 ? 0.02 : 0.02 * (u + 0.3 * std::sin(u * 331.0) / 8000.0);
        const double w = 2 * std::numbers::pi * 1000 * t;
        text += shortest(t) + "," + shortest(std::sin(w) + 1e-3 * std::sin(2 * w)) + ",1\n";
    }
    const QString path = dir.filePath("tone.csv");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

QString Line(const QString& block, const QString& name)
{
    // Returns the whole line, label included, or an empty string if no line has that label, so a
    // missing line fails the comparison in the caller. The colon and space keep a name from
    // matching a longer label.
    for (const QString& line : block.split(u'\n'))
        if (line.startsWith(name + QStringLiteral(": ")))
            return line;
    return {};
}

}  // namespace

// Runs the same CSV through the dialog and through the batch command and compares the formatted
// text, first over the view, then between the cursors, then cut to whole periods.
TEST(SpectrumDialog, BlockMatchesTheBatchOverTheViewThenTheCursors)
{
    QTemporaryDir dir;
    const QString file = WriteTone(dir);
    std::unique_ptr<TForm1> form;
    QByteArray out, err;
    // The last argument receives the loaded window, on which the dialog is then opened.
    ASSERT_EQ(RunBatch({file}, out, err, &form), 0) << err.constData();
    // Found by object name, so renaming the action breaks this test.
    QAction* action = form->findChild<QAction*>(QStringLiteral("MenuItemSpectrum"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    TSpectrumDialog* dialog = form->Spectrum().Dialog();
    ASSERT_NE(dialog, nullptr);
    // Over whole periods the rectangular window leaks nothing into other bins, so the small second
    // harmonic can be read exactly.
    dialog->WindowBox()->setCurrentIndex(0);  // rectangular: 20 whole periods

    // The view covers the whole record, as the batch window 0:0.02 does.
    const BatchRun batch = RunExport({"--spectrum", "0:0.02", "--vector", "v", "--window", "rect", file});
    ASSERT_EQ(batch.code, 0);
    const QJsonObject s = FirstJsonLine(batch).value("spectrum").toObject();
    EXPECT_EQ(Line(dialog->BlockText(), "THD"),
              QStringLiteral("THD: %1 dBc (%2 %)")
                  .arg(QString::number(s.value("thd").toDouble(), 'f', 2), QString::number(s.value("thdPercent").toDouble(), 'f', 4)));
    // Checks the number itself as well: the comparison above would also pass if both sides were
    // wrong in the same way. The harmonic's amplitude is 1e-3, and 20 log10(1e-3) = -60.
    EXPECT_TRUE(Line(dialog->BlockText(), "THD").startsWith("THD: -60.00 dBc")) << dialog->BlockText().toStdString();
    EXPECT_TRUE(dialog->BlockText().contains("(view)"));
    EXPECT_TRUE(dialog->BlockText().contains("resampling floor ≈ -1"));
    EXPECT_TRUE(dialog->BlockMarkdown().contains("| THD | -60.00 dBc"));

    // Both cursors set: A … B, here the first half.
    form->Cursors()->Tool().Set(TCursorTool::A, 0.0);
    form->Cursors()->Tool().Set(TCursorTool::B, 0.01);
    // The cursors were set directly on the tool; the refresh makes the block use them before it is
    // read.
    dialog->Refresh();
    EXPECT_TRUE(dialog->BlockText().contains("(A … B)")) << dialog->BlockText().toStdString();
    // Only the number of points is compared here, so the batch call names no window.
    EXPECT_TRUE(Line(dialog->BlockText(), "Points").endsWith(QString::number(
        FirstJsonLine(RunExport({"--spectrum", "0:0.01", "--vector", "v", file})).value("spectrum").toObject().value("points").toInt())));

    // Cut to whole periods: 9 of the 10 in A … B (odd), 7 (prime); 1 kHz, so B moves to 9 ms, 7 ms.
    for (const auto& [index, to] : {std::pair{1, "0.009"}, std::pair{2, "0.007"}}) {
        dialog->PeriodsBox()->setCurrentIndex(index);
        // The batch command is given the end time outright, while the dialog has to find it from
        // cursors that still stand at 0 and 0.01.
        const QJsonObject cut = FirstJsonLine(RunExport({"--spectrum", QStringLiteral("0:%1").arg(to), "--vector", "v", "--window", "rect", file}))
                                    .value("spectrum").toObject();
        EXPECT_EQ(Line(dialog->BlockText(), "THD"), QStringLiteral("THD: %1 dBc (%2 %)")
                                                          .arg(QString::number(cut.value("thd").toDouble(), 'f', 2),
                                                               QString::number(cut.value("thdPercent").toDouble(), 'f', 4)));
        EXPECT_TRUE(Line(dialog->BlockText(), "Window").contains(QStringLiteral(" … %1").arg(to))) << dialog->BlockText().toStdString();
    }
    // Back to no cut, so that the next check depends on the vector alone.
    dialog->PeriodsBox()->setCurrentIndex(0);

    // A constant vector: the message, no number.
    dialog->VectorBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog->BlockText(), "Spectrum: the signal is constant");
}

TEST(SpectrumDialog, AcMarginsOfTheOpAmpExampleAreTheBatchCommands)
{
    // The macro has to be a string literal, since it is joined to the path at compile time.
    const QString file = QStringLiteral(ZINTRA_SOURCE_DIR "/examples/opamp_ac.csv");
    std::unique_ptr<TForm1> form;
    QByteArray out, err;
    ASSERT_EQ(RunBatch({file}, out, err, &form), 0) << err.constData();
    QAction* action = form->findChild<QAction*>(QStringLiteral("MenuItemAcMargins"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    const QString block = form->Spectrum().MarginsText();
    const QJsonObject m = FirstJsonLine(RunExport({"--margins", file})).value("margins").toObject();
    // Each quantity has its own format: three decimals for the gain, eight significant digits for
    // the frequency and two decimals for the phase. The comparison is on text, so a changed format
    // fails too.
    EXPECT_EQ(Line(block, "DC gain"), QStringLiteral("DC gain: %1 dB").arg(QString::number(m.value("dcGain").toDouble(), 'f', 3)));
    EXPECT_EQ(Line(block, "Unity gain"), QStringLiteral("Unity gain: %1 Hz").arg(QString::number(m.value("unityGain").toDouble(), 'g', 8)));
    EXPECT_EQ(Line(block, "Phase margin"), QStringLiteral("Phase margin: %1°").arg(QString::number(m.value("phaseMargin").toDouble(), 'f', 2)));
    EXPECT_EQ(Line(block, "Gain margin"), "Gain margin: — dB");  // no -180 degrees in the sweep: a dash, no number
    EXPECT_TRUE(block.startsWith("AC margins of V(out)\n")) << block.toStdString();
}
