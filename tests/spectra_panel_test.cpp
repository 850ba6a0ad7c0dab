// The spectrum as a panel: opened from Tools|Spectrum…, drawn on a log frequency axis with its
// harmonics and spur marked, made again from the new data on a reload and after a command that
// rebuilds the panels, closed for good by its own X; and written by zintra-export as OUTPUT.svg.
#include "app/plot.h"
#include "batchrun.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "spectra/spectrumfeature.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// 20 periods of a 1 kHz tone with HD2 of the given amplitude, on uneven steps, and a ramp.
void WriteTone(const QString& path, double hd2)
{
    std::string text = "time,v,ramp\n";
    char buffer[32];
    auto shortest = [&](double v) { return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr); };
    for (int i = 0; i <= 4000; ++i) {
        const double u = i / 4000.0;
        const double t = i == 4000 ? 0.02 : 0.02 * (u + 0.3 * std::sin(u * 331.0) / 4000.0);
        const double w = 2 * std::numbers::pi * 1000 * t;
        text += shortest(t) + "," + shortest(std::sin(w) + hd2 * std::sin(2 * w)) + "," + shortest(u) + "\n";
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

const TChartMarker* MarkerNamed(const TChart& chart, const QString& label)
{
    const auto& markers = chart.Markers();
    const auto it = std::find_if(markers.begin(), markers.end(), [&](const TChartMarker& m) { return m.Label == label; });
    return it == markers.end() ? nullptr : &*it;
}

}  // namespace

TEST(SpectrumPanel, OpensFollowsTheReloadComesBackAndClosesForGood)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.csv");
    WriteTone(path, 1e-3);
    TForm1 form;
    ASSERT_TRUE(ShowLoaded(form, {path}));
    ASSERT_EQ(form.Charts.size(), 2);

    form.findChild<QAction*>(QStringLiteral("MenuItemSpectrum"))->trigger();
    TSpectrumDialog* dialog = form.Spectrum().Dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->WindowBox()->setCurrentIndex(0);  // rectangular: 20 whole periods
    ASSERT_EQ(dialog->ErrorText(), "");
    QTest::mouseClick(dialog->PanelButton(), Qt::LeftButton);

    TSpectrumPanels& panels = *form.Spectrum().Panels();
    ASSERT_EQ(panels.Count(), 1);
    ASSERT_EQ(form.Charts.size(), 3);
    TChart* chart = form.Charts[2];
    EXPECT_EQ(panels.Chart(0), chart);
    EXPECT_TRUE(chart->BottomAxis().Logarithmic());
    EXPECT_EQ(chart->BottomAxis().Title.Caption, "Frequency (Hz)");
    ASSERT_EQ(chart->SeriesCount(), 1);
    const spectrum::TSpectrumResult& s = panels.Result(0).Spectrum;
    EXPECT_EQ(chart->Series(0)->Count(), static_cast<int>(s.Frequency.size()) - 1);  // every bin but DC
    EXPECT_NEAR(chart->Series(0)->XValues()[0], 50.0, 1e-6);  // bin 1: 1 / 20 ms
    EXPECT_NEAR(s.Thd, -60.0, 0.01);
    // HD2 is the largest spur: said on its mark rather than on a second one over it.
    EXPECT_EQ(MarkerNamed(*chart, QStringLiteral("spur")), nullptr);
    for (const auto& [label, at] : {std::pair{"f0", 1000.0}, std::pair{"H2 spur", 2000.0}, std::pair{"H3", 3000.0},
                                    std::pair{"H6", 6000.0}}) {
        const TChartMarker* marker = MarkerNamed(*chart, QString::fromLatin1(label));
        ASSERT_NE(marker, nullptr) << label;
        EXPECT_NEAR(marker->X, at, 1e-3) << label;
    }

    // The file changes: F5 computes the panel again from the new data, HD2 now -40 dBc.
    WriteTone(path, 1e-2);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Charts.size() == 3 && panels.Count() == 1 && panels.Chart(0); }, 3000));
    EXPECT_NEAR(panels.Result(0).Spectrum.Thd, -40.0, 0.01);
    EXPECT_EQ(form.Charts[2], panels.Chart(0));
    EXPECT_EQ(panels.Chart(0)->SeriesCount(), 1);

    // Separate rebuilds the panels: the spectrum comes back beside them.
    form.MenuItemGraphSeparateClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Charts.size() == 3 && panels.Chart(0); }, 3000));
    EXPECT_TRUE(form.Charts.contains(panels.Chart(0)));

    // Its own X closes it for good; the vectors' panels stay.
    form.ChartCloseClick(static_cast<int>(form.Charts.indexOf(panels.Chart(0))));
    QTest::qWait(20);
    EXPECT_EQ(panels.Count(), 0);
    EXPECT_EQ(form.Charts.size(), 2);
}

TEST(SpectrumPanel, BatchWritesThePanelAsTheSvgOutput)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.csv");
    WriteTone(path, 1e-3);
    const QString svgPath = dir.filePath("spectrum.svg");
    const BatchRun run = RunExport({"--spectrum", "0:0.02", "--vector", "v", "--window", "rect", path, svgPath});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonObject s = FirstJsonLine(run).value("spectrum").toObject();
    EXPECT_TRUE(run.out.endsWith((svgPath + '\n').toUtf8()));

    QFile file(svgPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList texts;
    qsizetype points = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("polyline"))
            points = xml.attributes().value("points").toString().split(u' ', Qt::SkipEmptyParts).size();
        else if (xml.name() == QLatin1String("text"))
            texts << xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Spectrum of v (Rectangular, %1 points)").arg(s.value("points").toInt())))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(points, s.value("points").toInt() / 2);  // the bins 1 … N/2

    // A record the engine refuses writes no file and says why.
    const QString badPath = dir.filePath("bad.svg");
    const BatchRun bad = RunExport({"--spectrum", "0:0.02", "--vector", "ramp", "--fundamental", "1e9", path, badPath});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(FirstJsonLine(bad).value("error").toString().contains("above Nyquist"));
    EXPECT_FALSE(QFile::exists(badPath));
}

// The dialog opens on the vector the pointer was last on; bad input is a message, no number,
// and no panel to open.
TEST(SpectrumPanel, DialogTakesTheVectorUnderThePointerAndStatesBadInput)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.csv");
    WriteTone(path, 1e-3);
    TForm1 form;
    ASSERT_TRUE(ShowLoaded(form, {path}));
    for (TChart* chart : form.Charts)
        ASSERT_TRUE(QTest::qWaitFor([chart] { return chart->PaintSerial() > 0; }));
    QAction* action = form.findChild<QAction*>(QStringLiteral("MenuItemSpectrum"));
    for (const int k : {1, 0}) {
        TChart* chart = form.Charts[k];
        const TFastLineSeries& line = *chart->Series(0);
        const int i = line.Count() / 2;
        QTest::mouseMove(form.ClientArea, QPoint(1, 1));
        QTest::mouseMove(chart, QPoint(static_cast<int>(std::lround(chart->BottomAxis().CalcPosValue(line.XValues()[i]))),
                                       static_cast<int>(std::lround(chart->LeftAxis().CalcPosValue(line.YValues()[i])))));
        ASSERT_GE(line.GetCursorValueIndex(), 0) << k;
        action->trigger();
        EXPECT_EQ(form.Spectrum().Dialog()->VectorBox()->currentText(), form.YNames[k]);
    }
    TSpectrumDialog& dialog = *form.Spectrum().Dialog();
    ASSERT_EQ(dialog.ErrorText(), "");
    EXPECT_GT(dialog.Block()->rowCount(), 10);
    EXPECT_TRUE(dialog.PanelButton()->isEnabled());
    // Copied whole: Ctrl+C in the block as text, its button as Markdown.
    QApplication::clipboard()->clear();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::mouseClick(dialog.Block()->viewport(), Qt::LeftButton);
    QTest::keyClick(dialog.Block(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.BlockText());
    EXPECT_TRUE(dialog.BlockText().startsWith("Window: Hann")) << dialog.BlockText().toStdString();
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Copy as Markdown")
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.BlockMarkdown());
    EXPECT_TRUE(dialog.BlockMarkdown().contains("| THD | -60.00 dBc")) << dialog.BlockMarkdown().toStdString();

    for (const auto& [typed, message] : {std::pair{"1e9", "above Nyquist"}, std::pair{"-5", "no frequency above 0"},
                                         std::pair{"abc", "no frequency above 0"}}) {
        dialog.FundamentalEdit()->setText(QString::fromLatin1(typed));
        emit dialog.FundamentalEdit()->editingFinished();
        EXPECT_TRUE(dialog.ErrorText().contains(QString::fromLatin1(message))) << typed << ": " << dialog.ErrorText().toStdString();
        EXPECT_EQ(dialog.Block()->rowCount(), 0) << typed;
        EXPECT_FALSE(dialog.PanelButton()->isEnabled()) << typed;
        EXPECT_FALSE(dialog.BlockText().contains("nan", Qt::CaseInsensitive)) << typed;
    }
}

// A file that changes on disk is reloaded by the watch: the spectrum is computed again, and
// the panels the user combined stay combined beside it.
TEST(SpectrumPanel, LiveReloadKeepsCombinedPanelsBesideTheSpectrum)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.csv");
    WriteTone(path, 1e-3);
    TForm1 form;
    ASSERT_TRUE(ShowLoaded(form, {path}));
    form.MenuItemGraphCombineClick();
    ASSERT_EQ(form.Charts.size(), 1);
    form.findChild<QAction*>(QStringLiteral("MenuItemSpectrum"))->trigger();
    TSpectrumDialog& dialog = *form.Spectrum().Dialog();
    dialog.VectorBox()->setCurrentText("v");
    QTest::mouseClick(dialog.PanelButton(), Qt::LeftButton);
    TSpectrumPanels& panels = *form.Spectrum().Panels();
    ASSERT_EQ(panels.Count(), 1);
    ASSERT_EQ(form.Charts.size(), 2);

    WriteTone(path, 1e-2);  // another size: a change even within the same second
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels.Count() == 1 && panels.Chart(0) &&
                                             std::abs(panels.Result(0).Spectrum.Thd + 40.0) < 0.01; }, 8000));
    ASSERT_EQ(form.Charts.size(), 2);
    EXPECT_EQ(form.Charts[0]->SeriesCount(), 2);  // v and ramp, still combined
    EXPECT_EQ(form.Charts[1], panels.Chart(0));
}
